// Polygon, ellipse and rounded-rectangle regions, built row by row.
#include "effects/Region.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Rounds toward positive infinity for either sign. C++ division truncates toward zero, so only a
// positive remainder needs the +1: 7/2 gives 3 with remainder 1, so 4; -7/2 gives -3 with
// remainder -1, so -3.
int64_t CeilDiv(int64_t num, int64_t den) // den > 0
{
    const int64_t q = num / den;
    return (num % den > 0) ? q + 1 : q;
}

// An edge stored top-down; rows yTop..yBottom-1 use it, so a vertex shared by two edges is counted
// once.
struct Edge {
    int yTop;    // first row the edge crosses
    int yBottom; // one past the last row
    int64_t x0, y0, dx, dy; // from (x0, y0), dy > 0
    int dir;     // +1 going down, -1 going up
    // The product is formed in int64, and the rounding up gives the ceil(x) pixel bound the
    // polygon rule asks for.
    int64_t crossing(int y) const { return x0 + CeilDiv((y - y0) * dx, dy); }
};

// Sorts the short span list of one row and joins touching spans.
void NormalizeSpans(std::vector<std::pair<int, int>> &runs, std::vector<int> &spans)
{
    // Sorting by start lets one pass join overlapping and touching runs. Empty or inverted runs
    // are dropped.
    std::sort(runs.begin(), runs.end());
    spans.clear();
    for (const auto &[a, b] : runs) {
        if (b <= a)
            continue;
        if (!spans.empty() && a <= spans.back())
            spans.back() = std::max(spans.back(), b);
        else {
            spans.push_back(a);
            spans.push_back(b);
        }
    }
}

// Left inset of row j of an ellipse w x h whose pixels are taken when their
// centre lies inside it.
int EllipseInset(int w, int h, int j)
{
    const double a = w / 2.0;
    // dy is the row centre's distance from the ellipse centre in half-heights; half is the
    // ellipse's half-width at that height.
    const double dy = (j + 0.5 - h / 2.0) / (h / 2.0);
    const double t = 1.0 - dy * dy;
    const double half = t > 0 ? a * std::sqrt(t) : 0.0;
    // The inset is the first pixel whose centre x+0.5 reaches a - half. Example: w = h = 4 and j =
    // 0 give a = 2, dy = -0.75 and half ≈ 1.32, so ceil(0.18) = 1, and row 0 keeps pixels 1 and 2.
    return static_cast<int>(std::ceil(a - half - 0.5));
}

} // namespace

TRegion TRegion::FromPolygon(const TPoint *points, size_t count, TFillRule rule)
{
    std::vector<Edge> edges;
    edges.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        TPoint a = points[i];
        // The modulo closes the polygon with an edge from the last point back to the first.
        TPoint b = points[(i + 1) % count];
        // A horizontal edge has dy = 0 and crosses no row.
        if (a.Y == b.Y)
            continue;
        const int dir = b.Y > a.Y ? 1 : -1;
        // dir is taken before the swap, so the winding rule still sees the edge's original
        // direction.
        if (dir < 0)
            std::swap(a, b);
        edges.push_back({a.Y, b.Y, a.X, a.Y, int64_t(b.X) - a.X, int64_t(b.Y) - a.Y, dir});
    }
    RowBuilder rows;
    if (edges.empty())
        return rows.take();
    std::sort(edges.begin(), edges.end(), [](const Edge &l, const Edge &r) { return l.yTop < r.yTop; });
    int yEnd = edges.front().yBottom;
    for (const Edge &e : edges)
        yEnd = std::max(yEnd, e.yBottom);

    std::vector<const Edge *> active;
    std::vector<std::pair<int64_t, int>> crossings;
    std::vector<std::pair<int, int>> runs;
    std::vector<int> spans;
    size_t next = 0;
    for (int y = edges.front().yTop; y < yEnd; ++y) {
        // Edges ending at or above row y leave the active list; the list is unordered, so
        // crossings are sorted per row.
        std::erase_if(active, [y](const Edge *e) { return e->yBottom <= y; });
        while (next < edges.size() && edges[next].yTop <= y)
            active.push_back(&edges[next++]);
        if (active.empty()) {
            // With no active edge, y jumps to just before the next edge's top; the loop's ++y
            // lands on it.
            if (next < edges.size())
                y = edges[next].yTop - 1;
            continue;
        }
        crossings.clear();
        for (const Edge *e : active)
            crossings.emplace_back(e->crossing(y), e->dir);
        // Pairs sort by x first, so crossings come left to right.
        std::sort(crossings.begin(), crossings.end());
        runs.clear();
        if (rule == TFillRule::Alternate) {
            // Alternate pairs crossings in order; with an odd count the last crossing opens no
            // run.
            for (size_t i = 0; i + 1 < crossings.size(); i += 2)
                runs.emplace_back(int(crossings[i].first), int(crossings[i + 1].first));
        } else {
            int winding = 0;
            int64_t start = 0;
            for (const auto &[x, dir] : crossings) {
                const int before = winding;
                winding += dir;
                // A run opens when the winding count leaves zero and closes when it returns. Two
                // overlapping same-direction squares give counts 1, 2, 1, 0, so they form one run
                // from the first crossing to the last.
                if (before == 0 && winding != 0)
                    start = x;
                else if (before != 0 && winding == 0)
                    runs.emplace_back(int(start), int(x));
            }
        }
        NormalizeSpans(runs, spans);
        rows.addRow(y, spans);
    }
    return rows.take();
}

TRegion TRegion::FromEllipse(int left, int top, int right, int bottom)
{
    // An ellipse is a rounded rectangle whose corner ellipse is the whole box.
    return FromRoundRect(left, top, right, bottom, std::abs(right - left), std::abs(bottom - top));
}

TRegion TRegion::FromRoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight)
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    const int w = right - left;
    const int h = bottom - top;
    // The corner size is clamped to the rectangle, so an oversized corner becomes a full ellipse.
    const int ew = std::min(std::abs(cornerWidth), w);
    const int eh = std::min(std::abs(cornerHeight), h);
    if (w <= 0 || h <= 0)
        return {};
    if (ew < 2 || eh < 2)
        return TRegion(TRect{left, top, right, bottom});

    // Corner rows take their insets from the upper or lower half of the
    // corner ellipse; the rows between them are full.
    const int cornerRows = eh / 2;
    // Each half takes eh/2 rows. With eh = 5, two rows at the top and two at the bottom are inset,
    // and the middle row is full.
    std::vector<int> insets(cornerRows);
    for (int j = 0; j < cornerRows; ++j)
        insets[j] = EllipseInset(ew, eh, j);
    RowBuilder rows;
    std::vector<int> spans(2);
    auto addInsetRow = [&](int y, int inset) {
        // Rows where the two insets meet or cross would be empty and are not added.
        if (right - inset > left + inset) {
            spans[0] = left + inset;
            spans[1] = right - inset;
            rows.addRow(y, spans);
        }
    };
    for (int j = 0; j < cornerRows; ++j)
        addInsetRow(top + j, insets[j]);
    // take() empties the builder, so the lower rows start a fresh region.
    TRegion upper = rows.take();
    // When 2 * cornerRows equals h, this rectangle has no height and the constructor yields an
    // empty region.
    TRegion full(TRect{left, top + cornerRows, right, bottom - cornerRows});
    // The lower half mirrors the upper: row bottom-1-j uses inset j. The loop runs j downward so
    // rows arrive top to bottom, as RowBuilder requires.
    for (int j = cornerRows - 1; j >= 0; --j)
        addInsetRow(bottom - 1 - j, insets[j]);
    TRegion lower = rows.take();
    return upper.united(full).united(lower);
}
