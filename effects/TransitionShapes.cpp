#include "effects/TransitionShapes.h"

TRegion Polygon(std::initializer_list<TPoint> points)
{
    return TRegion::FromPolygon(points.begin(), points.size(), TFillRule::Winding);
}

TRegion Triangle(TPoint a, TPoint b, TPoint c) { return Polygon({a, b, c}); }

TRegion UniteAll(std::vector<TRegion> regions)
{
    if (regions.empty())
        return {};
    for (size_t step = 1; step < regions.size(); step *= 2)
        for (size_t i = 0; i + step < regions.size(); i += 2 * step)
            regions[i] = regions[i].united(regions[i + step]);
    return std::move(regions.front());
}

void ForEachCellCentre(int cell, int width, int height, const std::function<void(int, int)> &visit)
{
    for (int left = 0; left < width; left += 2 * cell)
        for (int top = 0; top < height; top += 2 * cell)
            visit(left + cell, top + cell);
}
