/*
 * Simulates ripples on an integer height field and draws a picture refracted by them.
 * SetBufferSize sizes both buffers and the clamped neighbour tables that every later pass indexes.
 * AddDrop raises discs in the current buffer. AdvanceWaves writes the next state over the older
 * buffer and swaps the two, and RefractImage turns the current buffer's slopes into displaced,
 * shaded pixels.
 */
#include "effects/WaterEffect.h"

#include "common/Random.h"

#include <algorithm>

namespace {

// A random centre along one axis that keeps a disc of `radius` inside
// `extent` cells; the middle when the axis is too short for that.
int randomCentre(int extent, int radius)
{
    // With extent 10 and radius 2, room is 5 and a non-negative draw puts the centre at 3 to 7;
    // with extent 5 and radius 2, room is 0 and the centre is 2.
    const int room = extent - 2 * radius - 1;
    if (room <= 0)
        return (extent - 1) / 2;
    return radius + 1 + Random(32767) % room;
}

inline uint8_t shade(int value)
{
    return uint8_t(std::clamp(value, 0, 255));
}

} // namespace

void TWaterEffect::SetBufferSize(int width, int height)
{
    if (width <= 0 || height <= 0)
        width = height = 0;
    width_ = width;
    height_ = height;
    const size_t cells = size_t(width) * size_t(height);
    current_.assign(cells, 0);
    previous_.assign(cells, 0);
    left_.resize(size_t(width));
    right_.resize(size_t(width));
    // Border columns and rows name themselves as the missing neighbour, so the filters read only
    // in-range cells; with width 1 both neighbours of column 0 are 0.
    for (int x = 0; x < width; ++x) {
        left_[size_t(x)] = std::max(x - 1, 0);
        right_[size_t(x)] = std::min(x + 1, width - 1);
    }
    up_.resize(size_t(height));
    down_.resize(size_t(height));
    for (int y = 0; y < height; ++y) {
        up_[size_t(y)] = std::max(y - 1, 0);
        down_[size_t(y)] = std::min(y + 1, height - 1);
    }
}

void TWaterEffect::SetAttenuation(int percent)
{
    if (percent >= 1 && percent <= 99)
        attenuation_ = uint8_t(percent);
}

void TWaterEffect::ZeroWaterBuffers()
{
    std::fill(current_.begin(), current_.end(), 0);
    std::fill(previous_.begin(), previous_.end(), 0);
}

void TWaterEffect::AddDrop(int x, int y, int radius, int height)
{
    if (width_ <= 0 || height_ <= 0)
        return;
    if (x < 0 || x > width_ - 1)
        x = randomCentre(width_, radius);
    if (y < 0 || y > height_ - 1)
        y = randomCentre(height_, radius);
    // Squares are taken in 64 bits so a large radius cannot overflow, and the loop bounds clip the
    // disc's box to the field, so a drop at a corner touches only the part inside.
    const int64_t r2 = int64_t(radius) * radius;
    const int dyFrom = -std::min(y, radius), dyTo = std::min(height_ - 1 - y, radius);
    const int dxFrom = -std::min(x, radius), dxTo = std::min(width_ - 1 - x, radius);
    for (int dy = dyFrom; dy <= dyTo; ++dy) {
        int32_t *row = current_.data() + size_t(y + dy) * size_t(width_);
        for (int dx = dxFrom; dx <= dxTo; ++dx)
            if (int64_t(dx) * dx + int64_t(dy) * dy <= r2)
                row[x + dx] += height;
    }
}

void TWaterEffect::AdvanceWaves()
{
    if (width_ <= 0 || height_ <= 0)
        return;
    // Attenuation 20 gives f = 80 * 256 / 100 = 204, so each step keeps about 204/256 of the
    // amplitude.
    const int64_t f = ((100 - attenuation_) * 256) / 100;
    const size_t w = size_t(width_);
    const int *left = left_.data();
    const int *right = right_.data();
    for (int y = 0; y < height_; ++y) {
        const int32_t *above = current_.data() + size_t(up_[size_t(y)]) * w;
        const int32_t *row = current_.data() + size_t(y) * w;
        const int32_t *below = current_.data() + size_t(down_[size_t(y)]) * w;
        int32_t *out = previous_.data() + size_t(y) * w;
        for (int x = 0; x < width_; ++x) {
            const int l = left[x], r = right[x];
            const int64_t s =
                (int64_t(above[l]) + above[x] + above[r] + row[l] + row[r] + below[l] + below[x] + below[r]) / 4;
            // out still holds the state before current_ and is read and written only at its own
            // cell, while neighbours come from current_, so traversal order does not matter. Eight
            // neighbours of 100 and an old 50 give s = 200 and (200 - 50) * 204 / 256 = 119.
            out[x] = int32_t((s - out[x]) * f / 256);
        }
    }
    current_.swap(previous_);
}

void TWaterEffect::RefractImage(QImage &source, QImage &target)
{
    // Both images are brought to 3-byte BGR in place, so the caller's objects change.
    if (source.format() != QImage::Format_BGR888)
        source = source.convertToFormat(QImage::Format_BGR888);
    if (target.size() != source.size() || target.format() != QImage::Format_BGR888)
        target = QImage(source.size(), QImage::Format_BGR888);
    if (source.isNull() || target.isNull())
        return;
    const int sw = source.width();
    const int sh = source.height();
    const size_t rowBytes = size_t(sw) * 3;
    // Rows are copied one at a time, width * 3 bytes each, because QImage scan lines are padded to
    // 32-bit boundaries; pixels not displaced below keep the plain picture.
    for (int y = 0; y < sh; ++y)
        std::copy_n(source.constScanLine(y), rowBytes, target.scanLine(y));

    // Only cells that lie on both the field and the picture are drawn.
    const int w = std::min(width_, sw);
    const int h = std::min(height_, sh);
    const size_t fw = size_t(width_);
    for (int y = 0; y < h; ++y) {
        const int32_t *row = current_.data() + size_t(y) * fw;
        const int32_t *above = current_.data() + size_t(up_[size_t(y)]) * fw;
        const int32_t *below = current_.data() + size_t(down_[size_t(y)]) * fw;
        uchar *out = target.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const int64_t dx = int64_t(row[left_[size_t(x)]]) - row[right_[size_t(x)]];
            const int64_t dy = int64_t(above[x]) - below[x];
            if (dx == 0 && dy == 0)
                continue;
            // The slope across the neighbours is the displacement: a left cell 5 higher than the
            // right samples 5 columns further right. Samples outside the overlap keep the copied
            // pixel.
            const int64_t sx = x + dx;
            const int64_t sy = y + dy;
            if (sx < 0 || sy < 0 || sx >= w || sy >= h)
                continue;
            const uchar *sample = source.constScanLine(int(sy)) + sx * 3;
            // The horizontal slope also shades: dx = -10 lightens each channel by 10. The clamp
            // keeps the subtraction in int range before shade saturates it.
            const int d = int(std::clamp<int64_t>(dx, -512, 512));
            uchar *pixel = out + size_t(x) * 3;
            pixel[0] = shade(sample[0] - d);
            pixel[1] = shade(sample[1] - d);
            pixel[2] = shade(sample[2] - d);
        }
    }
}

void TWaterEffect::RenderWaterFrame(QImage &source, QImage &target)
{
    if (width_ <= 0 || height_ <= 0)
        return;
    AdvanceWaves();
    RefractImage(source, target);
}
