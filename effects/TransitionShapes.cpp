/*
 * Builds the regions that several transition families share: polygons filled with the winding
 * rule, the union of many regions, and a walk over the centres of a square grid. UniteAll takes
 * its vector by value and drops the empty regions. It sweeps only when two or more regions remain,
 * moving down their bands together and emitting merged rows into a RowBuilder.
 */
#include "effects/TransitionShapes.h"

#include <algorithm>
#include <climits>
#include <utility>

TRegion Polygon(std::initializer_list<TPoint> points)
{
    return TRegion::FromPolygon(points.begin(), points.size(), TFillRule::Winding);
}

TRegion Triangle(TPoint a, TPoint b, TPoint c) { return Polygon({a, b, c}); }

TRegion UniteAll(std::vector<TRegion> regions)
{
    std::erase_if(regions, [](const TRegion &r) { return r.isEmpty(); });
    // With zero or one non-empty region left there is nothing to merge, so that region, or an
    // empty one, is returned as it is.
    if (regions.size() <= 1)
        return regions.empty() ? TRegion() : std::move(regions.front());
    // One sweep down all the regions at once: between two band edges of any
    // of them, the spans of the bands there, sorted and joined.
    std::vector<size_t> band(regions.size(), 0);
    std::vector<std::pair<int, int>> pieces;
    std::vector<int> spans;
    TRegion::RowBuilder united;
    // The sweep starts at the smallest band top of any region.
    int y = INT_MAX;
    for (const TRegion &r : regions)
        y = std::min(y, r.bands().front().Top);
    for (;;) {
        // next becomes the nearest edge below y: the bottom of a band covering y, or the top of a
        // band not yet reached. No band starts or ends between y and next, so one set of spans
        // holds for those rows.
        int next = INT_MAX;
        pieces.clear();
        for (size_t k = 0; k < regions.size(); ++k) {
            const std::vector<TRegion::Band> &bands = regions[k].bands();
            size_t &i = band[k];
            while (i < bands.size() && bands[i].Bottom <= y)
                ++i;
            if (i == bands.size())
                continue;
            if (bands[i].Top > y) {
                next = std::min(next, bands[i].Top);
                continue;
            }
            next = std::min(next, bands[i].Bottom);
            for (size_t s = 0; s + 1 < bands[i].Spans.size(); s += 2)
                pieces.emplace_back(bands[i].Spans[s], bands[i].Spans[s + 1]);
        }
        // INT_MAX remains only when every region has run out of bands.
        if (next == INT_MAX)
            break;
        // Where no band covers y, as in a gap between bands, no rows are added and y jumps to the
        // next top.
        if (!pieces.empty()) {
            std::sort(pieces.begin(), pieces.end());
            spans.clear();
            for (const auto &[x0, x1] : pieces) {
                // The pieces are sorted by left edge, and a piece that starts at or before the
                // current right end extends it; touching counts. Example: (0,5), (3,9) and (12,14)
                // give 0..9 and 12..14.
                if (!spans.empty() && x0 <= spans.back())
                    spans.back() = std::max(spans.back(), x1);
                else
                    spans.insert(spans.end(), {x0, x1});
            }
            united.addRows(y, next, spans);
        }
        y = next;
    }
    return united.take();
}

void ForEachCellCentre(int cell, int width, int height, const std::function<void(int, int)> &visit)
{
    for (int left = 0; left < width; left += 2 * cell)
        for (int top = 0; top < height; top += 2 * cell)
            visit(left + cell, top + cell);
}
