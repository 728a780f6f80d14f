#include "effects/Transitions058to176.h"

#include "effects/Blit.h"

#include "effects/TransitionToolkit.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

// The pixel-level styles: fade, pixelate, dissolve, random bars and channel
// mix. They walk whole rows; the random ones draw from a generator seeded with
// the run's key, so every frame of one run makes the same choices.

namespace {

constexpr int kPixel = 4;

// d += floor((s - d) * weight / 256) for every byte, with a weight per byte
// position (blue, green, red, fourth): 256 copies the byte, 0 keeps it.
void mixRows(QImage &display, const QImage &image, int w, int h, const int (&weights)[4])
{
    const size_t bytes = size_t(w) * kPixel;
    for (int y = 0; y < h; ++y) {
        uint8_t *d = display.scanLine(y);
        const uint8_t *s = image.constScanLine(y);
        for (size_t i = 0; i < bytes; ++i)
            d[i] = static_cast<uint8_t>(d[i] + (((s[i] - d[i]) * weights[i & 3]) >> 8));
    }
}

// Draws with the same arithmetic as LocalRandom::next(100) and answers
// whether the draw is below `percent`, without a division per draw:
// floor(seed * 100 / 2^32) < percent exactly when seed < ceil(percent * 2^32 / 100).
class PercentDraws {
public:
    PercentDraws(uint32_t seed, int percent)
        : seed_(seed), limit_((uint64_t(std::clamp(percent, 0, 100)) << 32) / 100 + 1)
    {
        // limit_ - 1 is floor(p * 2^32 / 100); the exact bound is its ceiling,
        // which differs only when p * 2^32 is a multiple of 100 (p = 0, 25, 50, 75, 100).
        if ((uint64_t(std::clamp(percent, 0, 100)) << 32) % 100 == 0)
            --limit_;
    }

    bool next()
    {
        seed_ = seed_ * 134775813u + 1u;
        return seed_ < limit_;
    }

private:
    uint32_t seed_;
    uint64_t limit_;
};

} // namespace

void Transition119(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int, int, int Percent)
{
    const int weight = MulDiv(256, Percent, 100);
    mixRows(Display.Pixels, Image.Pixels, W, H, {weight, weight, weight, 0});
}

void Transition168(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent)
{
    // Zoom into the old picture's centre until half way, then out of the new
    // one's, with whole-pixel blocks; blended around the middle.
    const bool intoOld = Percent <= 50;
    const int f = intoOld ? 180 - MulDiv(Percent, 82, 50) : MulDiv(Percent - 100, 82, 50) + 180;
    const int extentX = intoOld ? X : W - X;
    const int extentY = intoOld ? Y : H - Y;
    // The cell is at least 2 x 2 pixels but never larger than the picture.
    const int sw = std::min(std::max(W - 2 * MulDiv(extentX, f, 100), 2), W);
    const int sh = std::min(std::max(H - 2 * MulDiv(extentY, f, 100), 2), H);
    const int mx = std::min(MulDiv(extentX, f, 100), W - sw);
    const int my = std::min(MulDiv(extentY, f, 100), H - sh);
    const bool blend = Percent >= 41 && Percent <= 59;
    if (blend)
        BlendRect(Display.Pixels, Image.Pixels, 5 * Percent - 200, mx, my, sw, sh);
    // Reading from Display itself, the block copies the cell before drawing.
    const QImage &source = (intoOld || blend) ? Display.Pixels : Image.Pixels;
    StretchBlock(Display.Pixels, -2 * mx, -2 * my, W + 4 * mx, H + 4 * my, source, mx, my, sw, sh);
}

void Transition169(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int, int, int Percent)
{
    // One draw per pixel, the bottom row first, as the bitmap lies in memory.
    PercentDraws draws(Image.ShowKey, Percent);
    for (int y = H - 1; y >= 0; --y) {
        auto *d = reinterpret_cast<uint32_t *>(Display.Pixels.scanLine(y));
        const auto *s = reinterpret_cast<const uint32_t *>(Image.Pixels.constScanLine(y));
        for (int x = 0; x < W; ++x)
            if (draws.next())
                d[x] = s[x];
    }
}

void Transition170(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int, int, int Percent)
{
    PercentDraws draws(Image.ShowKey, Percent);
    for (int y = H - 1; y >= 0; --y)
        if (draws.next())
            std::memcpy(Display.Pixels.scanLine(y), Image.Pixels.constScanLine(y), size_t(W) * kPixel);
}

void Transition171(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int, int, int Percent)
{
    // Choose the columns first, then copy each row's runs of chosen columns.
    PercentDraws draws(Image.ShowKey, Percent);
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < W; ++x) {
        if (!draws.next())
            continue;
        if (!runs.empty() && runs.back().second == x)
            runs.back().second = x + 1;
        else
            runs.emplace_back(x, x + 1);
    }
    for (int y = 0; y < H; ++y) {
        auto *d = reinterpret_cast<uint32_t *>(Display.Pixels.scanLine(y));
        const auto *s = reinterpret_cast<const uint32_t *>(Image.Pixels.constScanLine(y));
        for (const auto &[first, last] : runs)
            std::memcpy(d + first, s + first, size_t(last - first) * kPixel);
    }
}

void Transition172(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int, int, int Percent)
{
    // The order of the colour channels is drawn from the run's sequence.
    LocalRandom random(Image.ShowKey);
    const int first = random.next(3);
    int second = random.next(3);
    while (second == first)
        second = random.next(3);
    const int third = 3 - first - second;
    int weights[4] = {0, 0, 0, 0};
    if (Percent <= 33) {
        weights[first] = MulDiv(256, Percent, 33);
    } else if (Percent <= 66) {
        weights[first] = 256;
        weights[second] = MulDiv(256, Percent - 33, 33);
    } else {
        weights[first] = 256;
        weights[second] = 256;
        weights[third] = MulDiv(256, Percent - 66, 33);
    }
    mixRows(Display.Pixels, Image.Pixels, W, H, weights);
}
