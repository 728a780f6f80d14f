#include "effects/Transitions058to176.h"

#include <cstdint>
#include <cstring>
#include <vector>

// Pushes and slide-outs: the old image moves (or is squeezed) aside in place
// and a part of the new picture fills the space it leaves. Every move runs in
// the order that reads each old pixel before it is overwritten, so the result
// is that of moving the old image as it was on entry, without a copy of it.

namespace {

constexpr int kPixel = 4;

uint32_t *row(QImage &bitmap, int y) { return reinterpret_cast<uint32_t *>(bitmap.scanLine(y)); }
const uint32_t *row(const QImage &bitmap, int y) { return reinterpret_cast<const uint32_t *>(bitmap.constScanLine(y)); }

// Nearest sampling of `from` pixels into `to`: entry i is the source index
// floor((2i + 1) * from / (2 * to)).
std::vector<int> nearestIndices(int from, int to)
{
    std::vector<int> indices(to);
    for (int i = 0; i < to; ++i)
        indices[i] = static_cast<int>((2 * int64_t(i) + 1) * from / (2 * int64_t(to)));
    return indices;
}

// Copies columns [sourceLeft, sourceLeft + count) of every row of `image` to
// column `targetLeft` of `display`.
void copyColumns(QImage &display, const QImage &image, int sourceLeft, int targetLeft, int count, int h)
{
    if (count <= 0)
        return;
    for (int y = 0; y < h; ++y)
        std::memcpy(row(display, y) + targetLeft, row(image, y) + sourceLeft, size_t(count) * kPixel);
}

// Copies rows [sourceTop, sourceTop + count) of `image` to row `targetTop`.
void copyRows(QImage &display, const QImage &image, int sourceTop, int targetTop, int count, int w)
{
    for (int i = 0; i < count; ++i)
        std::memcpy(row(display, targetTop + i), row(image, sourceTop + i), size_t(w) * kPixel);
}

// The old image's columns [0, W - X) moved right to x = X.
void moveRight(QImage &display, int w, int h, int x)
{
    if (x <= 0 || x >= w)
        return;
    for (int y = 0; y < h; ++y) {
        uint32_t *d = row(display, y);
        std::memmove(d + x, d, size_t(w - x) * kPixel);
    }
}

// The old image's columns [X, W) moved left to x = 0.
void moveLeft(QImage &display, int w, int h, int x)
{
    if (x <= 0 || x >= w)
        return;
    for (int y = 0; y < h; ++y) {
        uint32_t *d = row(display, y);
        std::memmove(d, d + x, size_t(w - x) * kPixel);
    }
}

// The old image's rows [0, H - Y) moved down to y = Y, bottom row first.
void moveDown(QImage &display, int w, int h, int y)
{
    if (y <= 0 || y >= h)
        return;
    for (int target = h - 1; target >= y; --target)
        std::memcpy(row(display, target), row(display, target - y), size_t(w) * kPixel);
}

// The old image's rows [Y, H) moved up to y = 0, top row first.
void moveUp(QImage &display, int w, int h, int y)
{
    if (y <= 0 || y >= h)
        return;
    for (int target = 0; target + y < h; ++target)
        std::memcpy(row(display, target), row(display, target + y), size_t(w) * kPixel);
}

// The whole old image squeezed into columns [X, W). Target column X + j reads
// column floor((2j + 1) W / (2 (W - X))), never right of X + j, so walking j
// downwards reads every column before it is overwritten.
void squeezeRight(QImage &display, int w, int h, int x)
{
    if (x <= 0 || x >= w)
        return;
    const std::vector<int> source = nearestIndices(w, w - x);
    for (int y = 0; y < h; ++y) {
        uint32_t *d = row(display, y);
        for (int j = w - x - 1; j >= 0; --j)
            d[x + j] = d[source[j]];
    }
}

// The whole old image squeezed into columns [0, W - X); target column j reads
// a column at or right of j, so walking j upwards is safe.
void squeezeLeft(QImage &display, int w, int h, int x)
{
    if (x <= 0 || x >= w)
        return;
    const std::vector<int> source = nearestIndices(w, w - x);
    for (int y = 0; y < h; ++y) {
        uint32_t *d = row(display, y);
        for (int j = 0; j < w - x; ++j)
            d[j] = d[source[j]];
    }
}

// Rows likewise: into [Y, H) bottom first, into [0, H - Y) top first.
void squeezeDown(QImage &display, int w, int h, int y)
{
    if (y <= 0 || y >= h)
        return;
    const std::vector<int> source = nearestIndices(h, h - y);
    for (int i = h - y - 1; i >= 0; --i)
        if (source[i] != y + i)
            std::memcpy(row(display, y + i), row(display, source[i]), size_t(w) * kPixel);
}

void squeezeUp(QImage &display, int w, int h, int y)
{
    if (y <= 0 || y >= h)
        return;
    const std::vector<int> source = nearestIndices(h, h - y);
    for (int i = 0; i < h - y; ++i)
        if (source[i] != i)
            std::memcpy(row(display, i), row(display, source[i]), size_t(w) * kPixel);
}

} // namespace

// Pushes: the new picture's far part enters at the near edge.
void Transition129(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int, int)
{
    moveRight(Display.Pixels, W, H, X);
    copyColumns(Display.Pixels, Image.Pixels, W - X, 0, X, H);
}

void Transition130(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int, int)
{
    moveLeft(Display.Pixels, W, H, X);
    copyColumns(Display.Pixels, Image.Pixels, 0, W - X, X, H);
}

void Transition131(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int, int)
{
    squeezeRight(Display.Pixels, W, H, X);
    copyColumns(Display.Pixels, Image.Pixels, W - X, 0, X, H);
}

void Transition132(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int, int)
{
    squeezeLeft(Display.Pixels, W, H, X);
    copyColumns(Display.Pixels, Image.Pixels, 0, W - X, X, H);
}

void Transition133(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int, int Y, int)
{
    moveDown(Display.Pixels, W, H, Y);
    copyRows(Display.Pixels, Image.Pixels, H - Y, 0, Y, W);
}

void Transition134(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int, int Y, int)
{
    moveUp(Display.Pixels, W, H, Y);
    copyRows(Display.Pixels, Image.Pixels, 0, H - Y, Y, W);
}

void Transition135(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int, int Y, int)
{
    squeezeDown(Display.Pixels, W, H, Y);
    copyRows(Display.Pixels, Image.Pixels, H - Y, 0, Y, W);
}

void Transition136(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int, int Y, int)
{
    squeezeUp(Display.Pixels, W, H, Y);
    copyRows(Display.Pixels, Image.Pixels, 0, H - Y, Y, W);
}

// Slide-outs: the old image leaves, the new picture stays in place.
void Transition173(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int, int)
{
    moveRight(Display.Pixels, W, H, X);
    copyColumns(Display.Pixels, Image.Pixels, 0, 0, X, H);
}

void Transition174(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int, int)
{
    moveLeft(Display.Pixels, W, H, X);
    copyColumns(Display.Pixels, Image.Pixels, W - X, W - X, X, H);
}

void Transition175(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int, int Y, int)
{
    moveDown(Display.Pixels, W, H, Y);
    copyRows(Display.Pixels, Image.Pixels, 0, 0, Y, W);
}

void Transition176(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int, int Y, int)
{
    moveUp(Display.Pixels, W, H, Y);
    copyRows(Display.Pixels, Image.Pixels, H - Y, H - Y, Y, W);
}
