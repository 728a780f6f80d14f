#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A rectangle as the regions and blits take it: Right and Bottom are
// exclusive, so (L, T, R, B) covers L <= x < R and T <= y < B. A rectangle
// with R <= L or B <= T covers nothing.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

struct TPoint {
    int X = 0;
    int Y = 0;
    bool operator==(const TPoint &) const = default;
};

enum class TFillRule { Alternate, Winding };

// A set of pixels kept as horizontal bands, top to bottom; each band holds
// sorted, disjoint, non-touching spans [x0, x1). Adjacent bands with equal
// spans are merged, so two equal pixel sets have one representation. Plain
// value type: no shared state, so any thread may use its own regions.
class TRegion {
public:
    struct Band {
        int Top;
        int Bottom;
        std::vector<int> Spans; // x0, x1, x0, x1, ...
    };

    TRegion() = default;
    explicit TRegion(const TRect &rect);

    // The union of the rectangles; empty and inverted ones add nothing.
    static TRegion FromRects(const TRect *rects, size_t count);
    static TRegion FromRects(const std::vector<TRect> &rects) { return FromRects(rects.data(), rects.size()); }

    // Row y holds the pixels [ceil(xl), ceil(xr)) between the edge crossings of
    // the line y; an edge covers the rows from its upper end to just above its
    // lower end, horizontal edges add no crossing.
    static TRegion FromPolygon(const TPoint *points, size_t count, TFillRule rule);
    static TRegion FromPolygon(const std::vector<TPoint> &points, TFillRule rule)
    {
        return FromPolygon(points.data(), points.size(), rule);
    }

    // The ellipse inside (L, T, R, B), right and bottom edges excluded: a
    // pixel belongs to it when its centre lies inside the ellipse.
    static TRegion FromEllipse(int left, int top, int right, int bottom);
    // A rectangle whose corners are the quarters of an ellipse of
    // cornerWidth x cornerHeight; the corner ellipse is reduced to the
    // rectangle's own size. Below 2 pixels wide or high it is a plain rectangle.
    static TRegion FromRoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight);

    bool isEmpty() const { return bands_.empty(); }
    TRect bounds() const;
    bool contains(int x, int y) const;
    int64_t area() const;
    const std::vector<Band> &bands() const { return bands_; }

    TRegion united(const TRegion &other) const;
    TRegion intersected(const TRegion &other) const;
    TRegion xored(const TRegion &other) const;
    TRegion subtracted(const TRegion &other) const;
    TRegion translated(int dx, int dy) const;

    bool operator==(const TRegion &other) const;

    // Builds a region from rows given top to bottom, each row's spans sorted,
    // disjoint and not touching; rows may be skipped (they cover nothing).
    class RowBuilder {
    public:
        void addRow(int y, const std::vector<int> &spans) { addRows(y, y + 1, spans); }
        // Rows top..bottom - 1 with the same spans.
        void addRows(int top, int bottom, const std::vector<int> &spans);
        TRegion take();

    private:
        std::vector<Band> bands_;
    };

private:
    enum class Op { Union, Intersect, Xor, Subtract };
    TRegion combined(const TRegion &other, Op op) const;

    std::vector<Band> bands_;
};
