#pragma once

#include "gif/Palettes.h"

#include <cstdint>
#include <vector>

// Maps a wanted colour to a palette index and gives that entry's own colour.
// The concrete lookups are final, so ditherers instantiated on them call
// NearestIndex without a virtual dispatch per pixel.
class TColorLookup {
public:
    explicit TColorLookup(int paletteSize) : PaletteSize(paletteSize) {}
    virtual ~TColorLookup() = default;
    TColorLookup(const TColorLookup &) = delete;
    TColorLookup &operator=(const TColorLookup &) = delete;

    virtual uint8_t NearestIndex(uint8_t red, uint8_t green, uint8_t blue,
                                 uint8_t &outRed, uint8_t &outGreen, uint8_t &outBlue) = 0;

    // Number of colours the lookup can answer with.
    int PaletteSize;
};

// Any palette: the entry nearest in RGB (smallest sum of squared channel
// differences), the lowest index among equally near entries. Exact, but not a
// scan of the palette per pixel: colour space is cut into cells of 16 levels
// per channel, and each cell keeps, built on first use, the few entries that
// can be nearest to some colour inside it.
class TSlowColorLookup final : public TColorLookup {
public:
    explicit TSlowColorLookup(const LogicalPalette &palette);

    uint8_t NearestIndex(uint8_t red, uint8_t green, uint8_t blue,
                         uint8_t &outRed, uint8_t &outGreen, uint8_t &outBlue) override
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
class TNetscapeColorLookup final : public TColorLookup {
public:
    TNetscapeColorLookup() : TColorLookup(216) {}

    uint8_t NearestIndex(uint8_t red, uint8_t green, uint8_t blue,
                         uint8_t &outRed, uint8_t &outGreen, uint8_t &outBlue) override
    {
        const int r = (red + 3) / 51, g = (green + 3) / 51, b = (blue + 3) / 51;
        outRed = static_cast<uint8_t>(r * 51);
        outGreen = static_cast<uint8_t>(g * 51);
        outBlue = static_cast<uint8_t>(b * 51);
        return static_cast<uint8_t>(r * 36 + g * 6 + b);
    }
};

// 256 greys by luminance.
class TGrayScaleLookup final : public TColorLookup {
public:
    TGrayScaleLookup() : TColorLookup(256) {}

    uint8_t NearestIndex(uint8_t red, uint8_t green, uint8_t blue,
                         uint8_t &outRed, uint8_t &outGreen, uint8_t &outBlue) override
    {
        const auto g = static_cast<uint8_t>((77 * red + 150 * green + 29 * blue) >> 8);
        outRed = outGreen = outBlue = g;
        return g;
    }
};

// Black or white by luminance; exactly half goes to black.
class TMonochromeLookup final : public TColorLookup {
public:
    TMonochromeLookup() : TColorLookup(2) {}

    uint8_t NearestIndex(uint8_t red, uint8_t green, uint8_t blue,
                         uint8_t &outRed, uint8_t &outGreen, uint8_t &outBlue) override
    {
        const bool white = 77 * red + 150 * green + 29 * blue > 32512;
        outRed = outGreen = outBlue = white ? 255 : 0;
        return white ? 1 : 0;
    }
};
