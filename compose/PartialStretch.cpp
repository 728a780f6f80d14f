/*
 * Stretches a 24-bit, three-bytes-per-pixel picture to a drawn size so that a changed part of the
 * source can be redrawn on its own. The constructor picks a road: same size, averaging when either
 * side shrinks below half, or else bilinear drawing through QPainter. On the averaged road it
 * builds one table per axis, giving for each drawn pixel its first source pixel, its weights and
 * the last source pixel it reads. DrawnRect maps a changed source rectangle to the drawn pixels
 * that read it, SourceRect gives the source window those pixels need, and AverageInto fills them
 * from that window. DrawRowsInto redraws whole drawn rows on the bilinear road.
 */
#include "compose/PartialStretch.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Weights of the averaged road are fractions of 1 << 14.
constexpr int WeightOne = 1 << 14;

// The channels (blue, green, red) of the pixels from `pixel` on, `step`
// bytes apart, summed with the first weight `first`, then `each` for as long
// as more than `each` is left of WeightOne, then what is left.
struct ChannelSums {
    // 64-bit because the two-axis path sums up to 255 × 1024 × WeightOne (about 4.3e9) before its
    // shift.
    int64_t b = 0, g = 0, r = 0;
};

inline ChannelSums SumAlong(const uint8_t *pixel, int first, int each, qsizetype step)
{
    // The weights add up to exactly WeightOne. With first 5000 and each 6000, the loop reads one
    // pixel at 6000 and the last pixel takes 5384, so three pixels are read.
    ChannelSums sum{int64_t(pixel[0]) * first, int64_t(pixel[1]) * first, int64_t(pixel[2]) * first};
    int left = WeightOne - first;
    for (; left > each; left -= each) {
        pixel += step;
        sum.b += int64_t(pixel[0]) * each;
        sum.g += int64_t(pixel[1]) * each;
        sum.r += int64_t(pixel[2]) * each;
    }
    // After the loop, left is at most each; the last pixel read takes what remains.
    pixel += step;
    sum.b += int64_t(pixel[0]) * left;
    sum.g += int64_t(pixel[1]) * left;
    sum.r += int64_t(pixel[2]) * left;
    return sum;
}

// Between two sums, `fraction` / 256 of the way to the second.
inline ChannelSums Between(const ChannelSums &a, const ChannelSums &b, int fraction)
{
    // The shift by 8 divides by 256: fraction 64 gives 3/4 of a plus 1/4 of b.
    return {(a.b * (256 - fraction) + b.b * fraction) >> 8, (a.g * (256 - fraction) + b.g * fraction) >> 8,
            (a.r * (256 - fraction) + b.r * fraction) >> 8};
}

inline void Put(uint8_t *out, const ChannelSums &sum, int shift)
{
    // The shift removes the weight scale: 14 for one WeightOne, 24 for two of them less the 4
    // dropped per row.
    out[0] = uint8_t(sum.b >> shift);
    out[1] = uint8_t(sum.g >> shift);
    out[2] = uint8_t(sum.r >> shift);
}

} // namespace

TPartialStretch::TPartialStretch(QSize source, QSize drawn) : source_(source), drawn_(drawn)
{
    // For example, source 1000×800 drawn at 400×600 is Averaged (400 × 2 < 1000), while drawn at
    // 600×500 it is Bilinear.
    if (source == drawn)
        road_ = Road::Same;
    else if (drawn.width() * 2 < source.width() || drawn.height() * 2 < source.height())
        road_ = Road::Averaged;
    else
        road_ = Road::Bilinear;
    // With an empty drawn size the tables stay empty; DrawnRect returns before reading them.
    if (road_ == Road::Averaged && !drawn.isEmpty()) {
        x_ = averagedAxis(source.width(), drawn.width());
        y_ = averagedAxis(source.height(), drawn.height());
    }
}

// One axis of the averaged road, which can also grow when only the other axis shrinks below half.
TPartialStretch::Axis TPartialStretch::averagedAxis(int source, int drawn)
{
    Axis axis;
    axis.up = drawn >= source;
    axis.start.resize(size_t(drawn));
    axis.weight.resize(size_t(drawn));
    axis.last.resize(size_t(drawn));
    // Positions in 16.16 fixed point; a side that grows is sampled at the
    // centres of the drawn pixels, one that shrinks from the left edge.
    const int64_t step = (int64_t(source) << 16) / drawn;
    // For a growing side the start is 0.5 × source / drawn − 0.5. With source 100 and drawn 200
    // this is −0.25, which floors to pixel −1; that pixel is clamped to 0 and gets fraction 0.
    int64_t position = axis.up ? int64_t(0x8000) * source / drawn - 0x8000 : 0;
    // The weight per source pixel, rounded up: 400 × 16384 / 1000 = 6553.6, so 6554.
    const int each = ((drawn << 14) + source - 1) / source;
    for (int i = 0; i < drawn; ++i, position += step) {
        const int pixel = int(position >> 16);
        const size_t at = size_t(i);
        axis.start[at] = std::max(pixel, 0);
        if (axis.up) {
            // The fraction is the top 8 fraction bits, in 256ths. Before the first pixel or at the
            // last one there is no neighbour to blend, so last equals start.
            const int fraction = pixel < 0 || pixel >= source - 1 ? 0 : int((position >> 8) & 0xFF);
            axis.weight[at] = fraction;
            axis.last[at] = axis.start[at] + (fraction > 0 ? 1 : 0);
            continue;
        }
        // The first pixel is only partly covered. At position 2.5 with each 6554, first is 0x8000
        // × 6554 >> 16 = 3277.
        const int first = int(((0x10000 - (position & 0xFFFF)) * each) >> 16);
        // first goes in the low 16 bits and each in the high bits; AverageInto unpacks them. Both
        // are at most WeightOne, so they fit.
        axis.weight[at] = first | each << 16;
        int reads = 1;
        // Repeats SumAlong's loop to count its steps. With first 3277 and each 6554 there are 2
        // steps, so last is start + 2 and three pixels are read.
        for (int left = WeightOne - first; left > each; left -= each)
            ++reads;
        axis.last[at] = axis.start[at] + reads;
    }
    return axis;
}

std::pair<int, int> TPartialStretch::drawnSpan(const Axis &axis, int low, int high)
{
    // −1 and −2 mark that no drawn pixel was hit; callers test first < 0.
    int first = -1, last = -2;
    for (int i = 0; i < int(axis.start.size()); ++i) {
        if (axis.start[size_t(i)] > high || axis.last[size_t(i)] < low)
            continue;
        if (first < 0)
            first = i;
        last = i;
    }
    return {first, last};
}

QRect TPartialStretch::DrawnRect(const QRect &changed) const
{
    const QRect drawnRect(QPoint(0, 0), drawn_);
    if (changed.isEmpty() || drawn_.isEmpty())
        return {};
    switch (road_) {
    case Road::Same:
        // The same size maps one to one, clipped to the drawn picture.
        return changed & drawnRect;
    case Road::Averaged: {
        const auto [left, right] = drawnSpan(x_, changed.left(), changed.right());
        const auto [top, bottom] = drawnSpan(y_, changed.top(), changed.bottom());
        // If either axis has no hit, no drawn pixel reads the change.
        if (left < 0 || top < 0)
            return {};
        return QRect(QPoint(left, top), QPoint(right, bottom));
    }
    case Road::Bilinear: {
        // Drawn row y reads source rows floor(c) and floor(c) + 1, where c is
        // (y + 0.5) × source / drawn − 0.5 less a hair; a row more each way
        // covers the rounding.
        const double scale = double(source_.height()) / drawn_.height();
        // Example: source height 1000 drawn at 600, changed rows 100 to 199: top = floor(99.5 /
        // 1.667 − 0.5) − 1 = 58, and bottom = ceil(200.5 / 1.667 − 0.5) + 1 = 121.
        const int top = int(std::floor((changed.top() - 0.5) / scale - 0.5)) - 1;
        const int bottom = int(std::ceil((changed.bottom() + 1.5) / scale - 0.5)) + 1;
        // On the bilinear road whole rows are redrawn across the full width, clamped to rows 0 to
        // height − 1.
        return QRect(0, std::max(top, 0), drawn_.width(), std::min(bottom, drawn_.height() - 1) - std::max(top, 0) + 1)
               & drawnRect;
    }
    }
    return {};
}

QRect TPartialStretch::SourceRect(const QRect &drawn) const
{
    if (drawn.isEmpty())
        return {};
    // The tables are indexed without checks, so drawn must lie inside the drawn size and the road
    // must be Averaged.
    int right = 0, bottom = 0;
    for (int i = drawn.left(); i <= drawn.right(); ++i)
        right = std::max(right, x_.last[size_t(i)]);
    for (int i = drawn.top(); i <= drawn.bottom(); ++i)
        bottom = std::max(bottom, y_.last[size_t(i)]);
    // Position only grows, so start never falls; the first column's and first row's starts are the
    // window's top-left corner.
    return QRect(QPoint(x_.start[size_t(drawn.left())], y_.start[size_t(drawn.top())]), QPoint(right, bottom));
}

void TPartialStretch::AverageInto(QImage &target, const QRect &drawnRect, const QImage &window) const
{
    // The window holds only SourceRect(drawnRect) of the source, so every start is made relative
    // to its corner.
    const QPoint origin = SourceRect(drawnRect).topLeft();
    const qsizetype stride = window.bytesPerLine();
    for (int y = drawnRect.top(); y <= drawnRect.bottom(); ++y) {
        const size_t row = size_t(y);
        const uint8_t *sourceRow = window.constScanLine(y_.start[row] - origin.y());
        uint8_t *out = target.scanLine(y) + qsizetype(drawnRect.left()) * 3;
        const int yWeight = y_.weight[row];
        for (int x = drawnRect.left(); x <= drawnRect.right(); ++x, out += 3) {
            const size_t column = size_t(x);
            const uint8_t *pixel = sourceRow + qsizetype(x_.start[column] - origin.x()) * 3;
            const int xWeight = x_.weight[column];
            // Both axes shrink.
            if (!x_.up && !y_.up) {
                // Each row's sum, a sixteenth of it, weighted down the rows.
                const int xFirst = xWeight & 0xFFFF, xEach = xWeight >> 16;
                const int yFirst = yWeight & 0xFFFF, yEach = yWeight >> 16;
                ChannelSums rows;
                const auto add = [&](const uint8_t *at, int weight) {
                    const ChannelSums across = SumAlong(at, xFirst, xEach, 3);
                    // The shift by 4 keeps the product of the two weight scales inside int64 and
                    // makes Put's shift 24 (14 + 14 − 4).
                    rows.b += (across.b >> 4) * weight;
                    rows.g += (across.g >> 4) * weight;
                    rows.r += (across.r >> 4) * weight;
                };
                add(pixel, yFirst);
                int left = WeightOne - yFirst;
                for (; left > yEach; left -= yEach) {
                    pixel += stride;
                    add(pixel, yEach);
                }
                // The last row takes the remaining weight, as in SumAlong.
                add(pixel + stride, left);
                Put(out, rows, 24);
            } else if (x_.up) {
                // Down the column, then between it and the next one.
                const int yFirst = yWeight & 0xFFFF, yEach = yWeight >> 16;
                // When x grows, y must shrink, because the averaged road needs one side below
                // half. The sum is taken down the column and then blended with the next column by
                // the 8-bit fraction.
                ChannelSums sum = SumAlong(pixel, yFirst, yEach, stride);
                if (xWeight > 0)
                    sum = Between(sum, SumAlong(pixel + 3, yFirst, yEach, stride), xWeight);
                Put(out, sum, 14);
            } else {
                // Along the row, then between it and the next one.
                const int xFirst = xWeight & 0xFFFF, xEach = xWeight >> 16;
                // Here x shrinks and y grows; the roles are swapped, and the next row is one
                // stride further on.
                ChannelSums sum = SumAlong(pixel, xFirst, xEach, 3);
                if (yWeight > 0)
                    sum = Between(sum, SumAlong(pixel + stride, xFirst, xEach, 3), yWeight);
                Put(out, sum, 14);
            }
        }
    }
}

void TPartialStretch::DrawRowsInto(QImage &target, int top, int bottom, const QImage &source) const
{
    if (top > bottom)
        return;
    // The rows are zeroed first, so what is painted over them does not mix with their old content.
    const size_t rowBytes = size_t(drawn_.width()) * 3;
    for (int y = top; y <= bottom; ++y)
        std::memset(target.scanLine(y), 0, rowBytes);
    QPainter painter(&target);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The whole source is drawn scaled, but the clip keeps every row outside top to bottom as it
    // was.
    painter.setClipRect(QRect(0, top, drawn_.width(), bottom - top + 1));
    // The scale on each axis is drawn size over source size.
    painter.setTransform(QTransform::fromScale(qreal(drawn_.width()) / source_.width(),
                                               qreal(drawn_.height()) / source_.height()));
    painter.drawImage(QPoint(0, 0), source);
}
