#include "effects/Transitions058to176.h"

#include "effects/Blit.h"
#include "effects/PixelBlend.h"
#include "effects/RandomDraws.h"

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

uint32_t *row(QImage &bitmap, int y) { return reinterpret_cast<uint32_t *>(bitmap.scanLine(y)); }
const uint32_t *row(const QImage &bitmap, int y) { return reinterpret_cast<const uint32_t *>(bitmap.constScanLine(y)); }

// A colour byte blended as d + floor((s - d) w / 256) is (d (256 - w) + s w) >> 8:
// 256 d is a multiple of 256, and the sum is never negative. Blue and red sit
// 16 bits apart, so one multiplication serves both without carrying over.
void fadeRows(QImage &display, const QImage &image, int w, int h, uint32_t weight)
{
    if (weight <= 256) {
        const uint16_t v = uint16_t(weight);
        for (int y = 0; y < h; ++y)
            BlendRow(row(display, y), row(image, y), w, {{v, v, v, 0}});
        return;
    }
    // Percentages beyond 100 overshoot; kept as they always came out.
    const uint32_t keep = 256 - weight;
    for (int y = 0; y < h; ++y) {
        uint32_t *d = row(display, y);
        const uint32_t *s = row(image, y);
        for (int x = 0; x < w; ++x) {
            const uint32_t o = d[x];
            const uint32_t n = s[x];
            const uint32_t rb = (((o & 0xFF00FF) * keep + (n & 0xFF00FF) * weight) >> 8) & 0xFF00FF;
            const uint32_t g = (((o & 0xFF00) * keep + (n & 0xFF00) * weight) >> 8) & 0xFF00;
            d[x] = (o & 0xFF000000) | rb | g;
        }
    }
}

// The channels in copyMask taken from the new picture, the byte at bit
// blendShift blended with weight as above, the rest (the fourth byte too) kept.
void mixChannels(QImage &display, const QImage &image, int w, int h, uint32_t copyMask, int blendShift,
                 uint32_t weight)
{
    if (weight <= 256) {
        // Copied channels take the new byte whole (weight 256), kept ones the old (0).
        TChannelWeights weights{};
        for (int k = 0; k < 4; ++k)
            weights.w[k] = uint16_t(8 * k == blendShift ? weight : ((copyMask >> (8 * k)) & 0xFF) ? 256 : 0);
        for (int y = 0; y < h; ++y)
            BlendRow(row(display, y), row(image, y), w, weights);
        return;
    }
    // The last step overshoots (weight 264 at 100 %) and spills into the
    // neighbouring bytes; kept as it always came out.
    const uint32_t keep = 256 - weight;
    const uint32_t keepMask = ~(copyMask | (0xFFu << blendShift));
    for (int y = 0; y < h; ++y) {
        uint32_t *d = row(display, y);
        const uint32_t *s = row(image, y);
        for (int x = 0; x < w; ++x) {
            const uint32_t o = d[x];
            const uint32_t n = s[x];
            const uint32_t blended = ((((o >> blendShift) & 0xFF) * keep + ((n >> blendShift) & 0xFF) * weight) >> 8)
                                     << blendShift;
            d[x] = (o & keepMask) | (n & copyMask) | blended;
        }
    }
}

} // namespace

void Transition119(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int, int, int Percent)
{
    fadeRows(Display.Pixels, Image.Pixels, W, H, uint32_t(MulDiv(256, Percent, 100)));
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
    SeedRun seeds(Image.ShowKey);
    const uint64_t limit = SeedRun::Limit(Percent);
    std::vector<uint32_t> draws(size_t(std::max(W, 0)));
    for (int y = H - 1; y >= 0; --y) {
        seeds.fill(draws.data(), W);
        uint32_t *d = row(Display.Pixels, y);
        const uint32_t *s = row(Image.Pixels, y);
        TakeDrawn(d, s, draws.data(), W, limit);
    }
}

void Transition170(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int, int, int Percent)
{
    // One draw per row, from the bottom row upwards.
    SeedRun seeds(Image.ShowKey);
    const uint64_t limit = SeedRun::Limit(Percent);
    for (int y = H - 1; y >= 0; --y) {
        uint32_t draw = 0;
        seeds.fill(&draw, 1);
        if (draw < limit)
            std::memcpy(row(Display.Pixels, y), row(Image.Pixels, y), size_t(W) * kPixel);
    }
}

void Transition171(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int, int, int Percent)
{
    // One draw per column, from the left; then each row copies the runs of
    // chosen columns.
    SeedRun seeds(Image.ShowKey);
    const uint64_t limit = SeedRun::Limit(Percent);
    std::vector<uint32_t> draws(size_t(std::max(W, 0)));
    seeds.fill(draws.data(), W);
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < W; ++x) {
        if (draws[size_t(x)] >= limit)
            continue;
        if (!runs.empty() && runs.back().second == x)
            runs.back().second = x + 1;
        else
            runs.emplace_back(x, x + 1);
    }
    for (int y = 0; y < H; ++y) {
        uint32_t *d = row(Display.Pixels, y);
        const uint32_t *s = row(Image.Pixels, y);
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
    // Channel c is the byte at bit 8c of a pixel.
    auto mask = [](int channel) { return 0xFFu << (8 * channel); };
    if (Percent <= 33)
        mixChannels(Display.Pixels, Image.Pixels, W, H, 0, 8 * first, uint32_t(MulDiv(256, Percent, 33)));
    else if (Percent <= 66)
        mixChannels(Display.Pixels, Image.Pixels, W, H, mask(first), 8 * second,
                    uint32_t(MulDiv(256, Percent - 33, 33)));
    else
        mixChannels(Display.Pixels, Image.Pixels, W, H, mask(first) | mask(second), 8 * third,
                    uint32_t(MulDiv(256, Percent - 66, 33)));
}
