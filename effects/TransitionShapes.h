#pragma once

#include "effects/Blit.h"
#include "effects/Region.h"
#include "effects/WorkBitmap.h"

#include <functional>
#include <initializer_list>
#include <vector>

// Shapes that several transition families build their regions from.

// The region reveal: the whole new picture copied onto Display through the
// region; an empty region draws nothing.
inline void Reveal(TWorkBitmap &display, const TWorkBitmap &image, const TRegion &region)
{
    RevealThrough(display.Pixels, image.Pixels, region);
}

// A polygon region with the winding rule.
TRegion Polygon(std::initializer_list<TPoint> points);
TRegion Triangle(TPoint a, TPoint b, TPoint c);

// The union of all the regions, in one sweep down them all.
TRegion UniteAll(std::vector<TRegion> regions);

// Calls visit(x, y) for the centres of a grid of 2c x 2c cells: x = c, 3c, ...
// while the cell's left edge is below `width`, likewise y; column by column
// from the left, each column from the top.
void ForEachCellCentre(int cell, int width, int height, const std::function<void(int, int)> &visit);
