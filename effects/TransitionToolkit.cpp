/*
 * Pixel routines over 32-bit bitmaps for the transition procedures: brightness ramps over a band
 * of columns or rows, a weighted blend of one picture into another, a fixed-point bitmap rotation,
 * rotation of points, and builders of the regions that transitions reveal through. The rotation
 * finds, for each destination row, the one run of columns that reads the source, using FloorDiv
 * and ColumnsWithin. It does this instead of testing every pixel. The region builders collect
 * rectangles in a TComplexRegion and convert them once at the end. The random ones draw from the
 * LocalRandom passed in.
 */
#include "effects/TransitionToolkit.h"

#include "effects/PixelBlend.h"

#include <algorithm>
#include <cmath>

namespace {

// Adds v to blue, green and red (the three low bytes), clamping each to 0..255; the top byte is
// kept.
inline uint32_t AddToPixel(uint32_t pixel, int v)
{
    const int b = std::clamp(int(pixel & 0xFF) + v, 0, 255);
    const int g = std::clamp(int((pixel >> 8) & 0xFF) + v, 0, 255);
    const int r = std::clamp(int((pixel >> 16) & 0xFF) + v, 0, 255);
    return (pixel & 0xFF000000u) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

} // namespace

void ShadeColumns(QImage &bitmap, uint8_t amount, int left, int count)
{
    if (count < 2 || amount == 0 || bitmap.isNull())
        return;
    // ramp[j] is the change for the j-th column of the band; index 0 is unused. When amount is
    // above half, the value moves by amount / half per column, up to the middle and back down.
    // Example: count 10, amount 20 gives -20, -16, -12, -8, -4, 0, -4, -8, -12, -16.
    const int half = count / 2;
    std::vector<int> ramp(size_t(count) + 1);
    int v = -int(amount);
    if (amount > half) {
        int d = amount / half;
        for (int j = 1; j <= count; ++j) {
            ramp[j] = v;
            v += d;
            if (j == half)
                d = -d;
        }
    } else {
        // Otherwise the value moves by 1 every half / amount columns: up before the middle, down
        // after it.
        const int s = half / amount;
        for (int j = 1; j <= count; ++j) {
            ramp[j] = v;
            if (j % s == 0)
                v += j < half ? 1 : -1;
        }
    }
    // The row pointer is offset so that row[j] is column left + j - 1. j0 and j1 keep that column
    // within 0..width-1, and a band wholly outside the bitmap leaves j0 > j1.
    const int j0 = std::max(1, 1 - left);
    const int j1 = std::min(count, bitmap.width() - left);
    if (j0 > j1)
        return;
    for (int y = 0; y < bitmap.height(); ++y) {
        auto *row = reinterpret_cast<uint32_t *>(bitmap.scanLine(y)) + left - 1;
        for (int j = j0; j <= j1; ++j)
            row[j] = AddToPixel(row[j], ramp[j]);
    }
}

void ShadeRows(QImage &bitmap, uint8_t amount, int top, int count)
{
    if (count < 2 || amount == 0 || bitmap.isNull())
        return;
    const int half = count / 2;
    // s is the number of rows per change and d the size of each change, chosen as in ShadeColumns.
    const int s = amount > half ? 1 : half / amount;
    const int d = amount > half ? amount / half : 1;
    int v = -int(amount);
    // k = 1 is the band's bottom row. The value rises while k < half and falls from then on.
    // Example: count 10, amount 20 gives, from the bottom up, -20, -16, -12, -8, -4, -8, -12, -16,
    // -20, -24.
    for (int k = 1; k <= count; ++k) {
        const int y = top + count - k;
        // Rows outside the bitmap are skipped but still advance the value.
        if (y >= 0 && y < bitmap.height()) {
            auto *row = reinterpret_cast<uint32_t *>(bitmap.scanLine(y));
            for (int x = 0; x < bitmap.width(); ++x)
                row[x] = AddToPixel(row[x], v);
        }
        if (k % s == 0)
            v += k < half ? d : -d;
    }
}

void BlendRect(QImage &dest, const QImage &source, int percent, int left, int top, int width, int height)
{
    // The weight is on a 0..256 scale; percent 50 gives 128.
    const int weight = MulDiv(256, percent, 100);
    const int x0 = std::max(left, 0);
    const int y0 = std::max(top, 0);
    // The right and bottom edges are clipped to the rectangle and to both bitmaps. They are
    // computed in 64 bits, so left + width cannot overflow. An empty height simply runs no rows.
    const int x1 = std::min({int64_t(left) + width, int64_t(dest.width()), int64_t(source.width())}) ;
    const int y1 = std::min({int64_t(top) + height, int64_t(dest.height()), int64_t(source.height())});
    if (x0 >= x1)
        return;
    // Weights 0..256 go through BlendRow, with the same weight for the first three channels and 0
    // for the fourth.
    if (weight >= 0 && weight <= 256) {
        const uint16_t w = uint16_t(weight);
        for (int y = y0; y < y1; ++y)
            BlendRow(reinterpret_cast<uint32_t *>(dest.scanLine(y)) + x0,
                     reinterpret_cast<const uint32_t *>(source.constScanLine(y)) + x0, x1 - x0, {{w, w, w, 0}});
        return;
    }
    // Weights beyond the two pictures overshoot and wrap as bytes.
    for (int y = y0; y < y1; ++y) {
        // Each of the first three bytes is blended on its own. With percent 150 (weight 384), dest
        // 50 and source 200 give 50 + 225 = 275, which is stored as 19.
        auto *d = dest.scanLine(y) + 4 * x0;
        const auto *s = source.constScanLine(y) + 4 * x0;
        for (int x = x0; x < x1; ++x, d += 4, s += 4)
            for (int k = 0; k < 3; ++k)
                d[k] = uint8_t(d[k] + (((int(s[k]) - int(d[k])) * weight) >> 8));
    }
}

namespace {

// floor(a / b) for b > 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The columns x in [0, columns) where lo <= start + x * step < hi, as
// [first, last); empty when first >= last.
void ColumnsWithin(int64_t start, int64_t step, int64_t lo, int64_t hi, int columns, int &first, int &last)
{
    int64_t a = 0, b = columns;
    // For a positive step, first is the smallest x with start + x*step >= lo, that is ceil((lo -
    // start) / step), and last is found likewise for hi. Example: start 0, step 3, lo 5, hi 12
    // gives [2, 4), the values 6 and 9.
    if (step > 0) {
        a = FloorDiv(lo - start + step - 1, step);
        b = FloorDiv(hi - start + step - 1, step);
    } else if (step < 0) {
        // For a negative step the values fall, so x must exceed (start - hi) / -step and stay at
        // or below (start - lo) / -step.
        a = FloorDiv(start - hi, -step) + 1;
        b = FloorDiv(start - lo, -step) + 1;
    } else if (start < lo || start >= hi) {
        // A zero step gives the same value for every column, so the run is either all columns or
        // none.
        b = 0;
    }
    // Clamping keeps the run inside [0, columns), also when the range lies wholly before or after
    // it.
    first = int(std::clamp<int64_t>(a, 0, columns));
    last = int(std::clamp<int64_t>(b, 0, columns));
}

} // namespace

void RotateBitmap(QImage &dest, const QImage &source, int cx, int cy, double angle)
{
    // Inverse mapping: each destination point is turned by -angle to find its source point. The
    // cosine and sine are truncated to 16.16 fixed point.
    const int64_t c = int64_t(std::trunc(std::cos(-angle) * 65536.0));
    const int64_t s = int64_t(std::trunc(std::sin(-angle) * 65536.0));
    const int w = source.width();
    const int h = source.height();
    const int destH = dest.height();
    const int columns = std::min(w, dest.width());
    // Source rows by their bottom-up number.
    std::vector<const uint32_t *> rows(size_t(std::max(h, 0)));
    for (int y = 0; y < h; ++y)
        rows[size_t(y)] = reinterpret_cast<const uint32_t *>(source.constScanLine(h - 1 - y));
    // Only rows below both heights are filled, and only the first min(w, dest width) columns.
    // Destination rows are also counted from the bottom.
    for (int y = 0; y < h && y < destH; ++y) {
        // Offsets from the centre use x + 1 and y + 1, so column 0 starts at dx = 1 - cx; each
        // further column adds (c, s) to (u, v).
        const int64_t dy = int64_t(y) + 1 - cy;
        const int64_t dx = 1 - int64_t(cx);
        const int64_t u0 = dx * c - dy * s; // 16.16 offsets of the source point
        const int64_t v0 = dx * s + dy * c;
        // The source point is inside while cx + (u >> 16) is in [0, w) and
        // cy + (v >> 16) in [0, h); both are linear in x, so the columns that
        // read Source are one run.
        int ua, ub, va, vb;
        ColumnsWithin(u0, c, -int64_t(cx) * 65536, (int64_t(w) - cx) * 65536, columns, ua, ub);
        ColumnsWithin(v0, s, -int64_t(cy) * 65536, (int64_t(h) - cy) * 65536, columns, va, vb);
        // The source is read only where both runs overlap; every other pixel of the row keeps its
        // value.
        const int first = std::max(ua, va);
        const int last = std::min(ub, vb);
        if (first >= last)
            continue;
        auto *target = reinterpret_cast<uint32_t *>(dest.scanLine(destH - 1 - y));
        int64_t u = u0 + first * c;
        int64_t v = v0 + first * s;
        // The arithmetic shift floors the 16.16 offsets, which matches the bounds given to
        // ColumnsWithin.
        for (int x = first; x < last; ++x, u += c, v += s)
            target[x] = rows[size_t(cy + (v >> 16))][cx + (u >> 16)];
    }
}

void RotatePoints(std::vector<TPoint> &points, int cx, int cy, double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    for (TPoint &p : points) {
        const double dx = p.X - cx;
        const double dy = p.Y - cy;
        p = {cx + int(std::nearbyint(dx * c - dy * s)), cy + int(std::nearbyint(dx * s + dy * c))};
    }
}

TRegion CreateBarRegion(int xExtent, int yExtent, int w, int h, int horzMode, int vertMode)
{
    TComplexRegion builder;
    // Stripe thickness: w 200, h 100 gives e = 3.
    const int e = std::min(w, h) / 50 + 1;
    // Past w the second phase starts. New stripes go at rows e, 3e, and so on, filling the gaps
    // left by the first phase, and the first-phase stripes at rows f - e are drawn full width.
    const int f0 = xExtent > w ? e : 0;
    // The bound h + e lets f - e reach the last first-phase stripe below h, so every one of them
    // gets its full-width copy.
    for (int f = f0; f < h + e; f += 2 * e) {
        if (xExtent > w) {
            // Phase two of modes 1 and 4 grows from the right, xExtent - w wide; w 200 with
            // xExtent 250 covers x 150..200.
            if (horzMode == 1 || horzMode == 4)
                builder.AddRect(2 * w - xExtent, f, w, f + e);
            else if (horzMode == 2 || horzMode == 5)
                builder.AddRect(0, f, xExtent - w, f + e);
            builder.AddRect(0, f - e, w, f);
        } else if (horzMode == 1 || horzMode == 5) {
            builder.AddRect(w - xExtent, f, w, f + e);
        } else if (horzMode == 2 || horzMode == 4) {
            builder.AddRect(0, f, xExtent, f + e);
        } else if (horzMode == 3) {
            // Mode 3 alternates: the stripes at rows f + e grow from the left, those at rows f
            // from the right.
            builder.AddRect(0, f + e, xExtent, f + 2 * e);
            builder.AddRect(w - xExtent, f, w, f + e);
        }
    }
    const int h0 = yExtent > h ? e : 0;
    // The vertical stripes repeat the same pattern with columns g and the height; the bottom (2h -
    // yExtent) and the top take the place of the right and the left.
    for (int g = h0; g < w + e; g += 2 * e) {
        if (yExtent > h) {
            if (vertMode == 1 || vertMode == 4)
                builder.AddRect(g, 2 * h - yExtent, g + e, h);
            else if (vertMode == 2 || vertMode == 5)
                builder.AddRect(g, 0, g + e, yExtent - h);
            builder.AddRect(g - e, 0, g, h);
        } else if (vertMode == 1 || vertMode == 5) {
            builder.AddRect(g, h - yExtent, g + e, h);
        } else if (vertMode == 2 || vertMode == 4) {
            builder.AddRect(g, 0, g + e, yExtent);
        } else if (vertMode == 3) {
            builder.AddRect(g, h - yExtent, g + e, h);
            builder.AddRect(g + e, 0, g + 2 * e, yExtent);
        }
    }
    return builder.CreateRegion();
}

TRegion CreateUnevenShredRegion(int xExtent, int yExtent, int w, int h, int horzMode, int vertMode,
                                LocalRandom &random)
{
    TComplexRegion builder;
    // Strip thickness: w 640, h 480 gives e = 3.
    const int e = std::min(w, h) / 200 + 1;
    // Strips across the frame; `length` is the side along them, `breadth` the
    // one across; `add` takes a rectangle as (along0, across0, along1, across1).
    const auto shred = [&](int extent, int length, int breadth, int mode, auto add) {
        // Below full extent the lengths scatter by a tenth of the side. At or past full extent j
        // is 0, and every strip is extent long minus one draw of random.next(0).
        const int j = extent < length ? length / 10 : 0;
        const int half = length / 2;
        for (int k = 0; k < breadth; k += e) {
            const int len = extent - j + random.next(2 * j);
            // Each strip is breadth % e thicker than its step, so neighbouring strips overlap by
            // that much. Example: breadth 105 with e 10 gives [0, 15), [10, 25), ..., [100, 115).
            const int end = k + e + breadth % e;
            // Mode 1 grows from the far end, mode 2 from the start, mode 3 from the middle
            // outwards, and any other mode half from each end.
            if (mode == 1)
                add(length - len, k, length, end);
            else if (mode == 2)
                add(0, k, len, end);
            else if (mode == 3) {
                add(half - len / 2, k, half, end);
                add(half, k, half + len / 2, end);
            } else {
                add(length - len / 2, k, length, end);
                add(0, k, len / 2, end);
            }
        }
    };
    // Horizontal strips are built, and take their draws, before the vertical ones. The vertical
    // adder swaps the coordinates.
    if (horzMode != 0)
        shred(xExtent, w, h, horzMode, [&](int a0, int c0, int a1, int c1) { builder.AddRect(a0, c0, a1, c1); });
    if (vertMode != 0)
        shred(yExtent, h, w, vertMode, [&](int a0, int c0, int a1, int c1) { builder.AddRect(c0, a0, c1, a1); });
    return builder.CreateRegion();
}

TRegion CreateSpeckleRegion(int xExtent, int yExtent, int w, int h, int horzMode, int vertMode,
                            LocalRandom &random)
{
    TComplexRegion builder;
    // A cell shows when one draw does not exceed its threshold, which is 1 for cells i <= t and 0
    // beyond them.
    auto shows = [&random](int i, int t) { return random.next(i) <= (i <= t ? 1 : 0); };
    // Bands c wide across the frame, each solid `extent` deep from the far
    // edge (mode 1) or the near one, with its cells beyond. `length` is the
    // side along the bands, `breadth` the one across; `add` takes a cell as
    // (along0, across0, along1, across1).
    const auto speckle = [&](int extent, int length, int breadth, int mode, auto add) {
        // z is the fringe depth (zero at full extent), c the cell side, n the number of cells
        // across the fringe, and t the last of the near cells. Example: length 400, extent 100
        // gives z 40, c 2, n 20, t 15.
        const int z = extent < length ? length / 10 : 0;
        const int c = std::max(2, z / 20);
        const int n = z / c;
        const int t = 3 * z / (4 * c);
        // Bands step by c / 2 but are c wide, so neighbouring bands overlap.
        for (int k = 0; k < breadth; k += c / 2) {
            if (mode == 1) {
                add(length - extent, k, length, k + c);
                // Cells are drawn from the outermost (i = n) inwards, one draw each. Cell i sits i
                // cells beyond the solid part.
                for (int i = n; i >= 1; --i)
                    if (shows(i, t)) {
                        const int a0 = length - extent - i * c;
                        add(a0, k, a0 + c, k + c);
                    }
            } else {
                add(0, k, extent, k + c);
                for (int i = n; i >= 1; --i)
                    if (shows(i, t)) {
                        const int a1 = extent + i * c;
                        add(a1 - c, k, a1, k + c);
                    }
            }
        }
    };
    if (horzMode != 0)
        speckle(xExtent, w, h, horzMode, [&](int a0, int c0, int a1, int c1) { builder.AddRect(a0, c0, a1, c1); });
    if (vertMode != 0)
        speckle(yExtent, h, w, vertMode, [&](int a0, int c0, int a1, int c1) { builder.AddRect(c0, a0, c1, a1); });
    return builder.CreateRegion();
}

TRegion CreatePieRegion(int cx, int cy, int radius, double startAngle, double endAngle, int count)
{
    std::vector<TPoint> points;
    points.reserve(size_t(std::max(count, 0)) + 1);
    points.push_back({cx, cy});
    // With count 0 or less the polygon is the centre alone. The last point lies at startAngle +
    // (count - 1) * step; start 0, end pi/2 and count 4 give the angles 0, pi/8, pi/4 and 3pi/8.
    if (count > 0) {
        const double step = (endAngle - startAngle) / count;
        double a = startAngle;
        for (int i = 0; i < count; ++i, a += step)
            points.push_back({cx + int(std::nearbyint(radius * std::cos(a))),
                              cy + int(std::nearbyint(radius * std::sin(a)))});
    }
    return TRegion::FromPolygon(points, TFillRule::Winding);
}

TRegion CreatePolyRegion(const std::vector<int> &coords)
{
    // An odd trailing coordinate is ignored.
    std::vector<TPoint> points(coords.size() / 2);
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = {coords[2 * i], coords[2 * i + 1]};
    return TRegion::FromPolygon(points, TFillRule::Winding);
}
