#pragma once

#include "gif/Palettes.h"

#include <cstdint>
#include <vector>

// Colour lookups map a wanted colour to a palette index and give that entry's
// own colour. They share a shape, not a base class: NearestIndex(red, green,
// blue, outRed, outGreen, outBlue) and PaletteSize, the number of colours they
// answer with. The ditherers are templates over the lookup, so the per-pixel
// call is direct.

// Any palette: the entry nearest in RGB (smallest sum of squared channel
// differences), the lowest index among equally near entries. Exact, but not a
// scan of the palette per pixel: colour space is cut into cells of 16 levels
// per channel, and each cell keeps, built on first use, the few entries that
// can be nearest to some colour inside it.
class TSlowColorLookup {
public:
    explicit TSlowColorLookup(const LogicalPalette &palette);
    TSlowColorLookup(const TSlowColorLookup &) = delete;
    TSlowColorLookup &operator=(const TSlowColorLookup &) = delete;

    uint8_t NearestIndex(uint8_t red, uint8_t green, uint8_t blue,
                         uint8_t &outRed, uint8_t &outGreen, uint8_t &outBlue)
    {
        const int cell = ((red >> CellShift) << (2 * CellBits)) | ((green >> CellShift) << CellBits)
                       | (blue >> CellShift);
        if (cellStart_[cell] < 0)
            buildCell(cell);
        const uint8_t *candidate = candidates_.data() + cellStart_[cell];
        const uint8_t *end = candidate + cellCount_[cell];
        int best = *candidate;
        int bestDistance = distance(best, red, green, blue);
        for (++candidate; candidate < end; ++candidate) {
            const int d = distance(*candidate, red, green, blue);
            if (d < bestDistance) {
                bestDistance = d;
                best = *candidate;
            }
        }
        outRed = red_[best];
        outGreen = green_[best];
        outBlue = blue_[best];
        return static_cast<uint8_t>(best);
    }

    const int PaletteSize;

private:
    static constexpr int CellBits = 4;
    static constexpr int CellShift = 8 - CellBits;
    static constexpr int CellsPerChannel = 1 << CellBits;

    int distance(int i, int red, int green, int blue) const
    {
        const int dr = red - red_[i], dg = green - green_[i], db = blue - blue_[i];
        return dr * dr + dg * dg + db * db;
    }
    void buildCell(int cell);

    uint8_t red_[256] = {}, green_[256] = {}, blue_[256] = {};
    // Entries whose colour no earlier entry has: a later duplicate never wins.
    std::vector<uint8_t> distinct_;
    std::vector<int32_t> cellStart_;
    std::vector<uint16_t> cellCount_;
    std::vector<uint8_t> candidates_;
};

// The web-safe cube: each channel to the nearest of its six levels.
class TNetscapeColorLookup {
public:
    static constexpr int PaletteSize = 216;

    uint8_t NearestIndex(uint8_t red, uint8_t green, uint8_t blue,
                         uint8_t &outRed, uint8_t &outGreen, uint8_t &outBlue)
    {
        const int r = (red + 3) / 51, g = (green + 3) / 51, b = (blue + 3) / 51;
        outRed = static_cast<uint8_t>(r * 51);
        outGreen = static_cast<uint8_t>(g * 51);
        outBlue = static_cast<uint8_t>(b * 51);
        return static_cast<uint8_t>(r * 36 + g * 6 + b);
    }
};

// 256 greys by luminance.
class TGrayScaleLookup {
public:
    static constexpr int PaletteSize = 256;

    uint8_t NearestIndex(uint8_t red, uint8_t green, uint8_t blue,
                         uint8_t &outRed, uint8_t &outGreen, uint8_t &outBlue)
    {
        const auto g = static_cast<uint8_t>((77 * red + 150 * green + 29 * blue) >> 8);
        outRed = outGreen = outBlue = g;
        return g;
    }
};

// Black or white by luminance; exactly half goes to black.
class TMonochromeLookup {
public:
    static constexpr int PaletteSize = 2;

    uint8_t NearestIndex(uint8_t red, uint8_t green, uint8_t blue,
                         uint8_t &outRed, uint8_t &outGreen, uint8_t &outBlue)
    {
        const bool white = 77 * red + 150 * green + 29 * blue > 32512;
        outRed = outGreen = outBlue = white ? 255 : 0;
        return white ? 1 : 0;
    }
};
