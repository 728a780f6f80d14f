#pragma once

#include "common/MulDiv.h"
#include "common/Random.h"
#include "effects/ComplexRegion.h"
#include "effects/Region.h"

#include <QImage>

#include <cstdint>
#include <vector>

// Drawing routines the transition procedures share. Bitmaps are 32-bit work
// bitmaps (Format_RGB32); rows and columns are counted from the top-left
// unless a routine says otherwise. Angles are radians; a growing angle turns
// clockwise on the screen.

// Brightness ramp over columns Left..Left+Count-1 of every row: darkest
// (-Amount) at the band's edges, near unchanged in its middle. Nothing happens
// for Count < 2 or Amount 0; columns outside the bitmap are skipped.
void ShadeColumns(QImage &bitmap, uint8_t amount, int left, int count);
// The same over rows Top..Top+Count-1, from the band's bottom row upwards; the
// value keeps falling after the middle, so the top rows end darker.
void ShadeRows(QImage &bitmap, uint8_t amount, int top, int count);

// dest += ((source - dest) * MulDiv(256, Percent, 100)) >> 8 for blue, green
// and red inside the rectangle (clipped to both bitmaps); the fourth byte stays.
void BlendRect(QImage &dest, const QImage &source, int percent, int left, int top, int width, int height);

// Source turned about (cx, cy) into Dest by inverse mapping in 16.16 fixed
// point. Here y counts from the bottom row upwards, and Dest pixel (x, y)
// reads Source at the turned point of (x + 1, y + 1); Dest pixels whose source
// point falls outside Source keep their value.
void RotateBitmap(QImage &dest, const QImage &source, int cx, int cy, double angle);

// Turns every point about (cx, cy), rounding to the nearest (ties to even).
void RotatePoints(std::vector<TPoint> &points, int cx, int cy, double angle);

// Stripes of thickness min(W, H) div 50 + 1 growing along one axis; see the
// modes: 1 from the right (bottom), 2 from the left (top), 3 alternate stripes
// from both sides at once, 4 left (top) then right (bottom), 5 the reverse.
// Modes 1, 2, 4, 5 run in two phases over the extents 0..W and W..2W.
TRegion CreateBarRegion(int xExtent, int yExtent, int w, int h, int horzMode, int vertMode);

// Strips min(W, H) div 200 + 1 thick whose lengths scatter by up to a tenth of
// the side around the extent; one draw from random per strip.
TRegion CreateUnevenShredRegion(int xExtent, int yExtent, int w, int h, int horzMode, int vertMode,
                                LocalRandom &random);

// A solid part as deep as the extent plus random square cells in a fringe of a
// tenth of the side beyond it; a cell i steps out shows with probability 1/i
// (2/i close to the edge).
TRegion CreateSpeckleRegion(int xExtent, int yExtent, int w, int h, int horzMode, int vertMode,
                            LocalRandom &random);

// The centre followed by count arc points from startAngle on in steps of
// (endAngle - startAngle) / count, as a winding polygon.
TRegion CreatePieRegion(int cx, int cy, int radius, double startAngle, double endAngle, int count);

// Polygon of the points (x1, y1, x2, y2, ...), winding rule.
TRegion CreatePolyRegion(const std::vector<int> &coords);
