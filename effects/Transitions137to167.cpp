/*
 * Renders one frame of each numbered region transition. Each public function turns the frame size
 * W x H, the extents X and Y and Percent into a region of rectangles, polygons, ellipses or pie
 * slices, then calls Reveal to copy the new picture through it onto Display. The helpers in the
 * anonymous namespace build the recurring shapes: slat rows, turned polygons, zigzag bands, edge
 * triangles, diamonds and pies. Several public functions differ only in the flags or extents they
 * pass. Shapes are rebuilt from the arguments on every call, and only the rotation sense reads
 * Image.ShowKey.
 */
#include "effects/Transitions058to176.h"

#include "effects/TransitionShapes.h"
#include "effects/TransitionToolkit.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

// Blinds, shreds on cell grids, sweeps, rectangles, rotating shapes, V
// reveals, bow ties, diagonal crosses, zigzags and diamonds: each frame copies
// the new picture through one region.

namespace {

// Shared by every rectangle-based style, so the whole set of slats, bands or squares goes out in
// one Reveal call.
void revealRects(TWorkBitmap &display, const TWorkBitmap &image, const std::vector<TRect> &rects)
{
    Reveal(display, image, TRegion::FromRects(rects));
}

// Full-height slats of width `a` at the start of each period of `period`
// columns, from the left edge or from the right.
void addColumnSlats(std::vector<TRect> &rects, int period, int a, int w, int h, bool fromRight)
{
    // With w = 100, period = 30 and a = 15 the starts are 0, 30, 60 and 90, giving four slats; the
    // last, [90, 105), reaches past the right edge. The loop ends only if period is positive.
    for (int k = 0; k * period < w; ++k) {
        const int start = k * period;
        rects.push_back(fromRight ? TRect{w - start - a, 0, w - start, h} : TRect{start, 0, start + a, h});
    }
}

void addRowSlats(std::vector<TRect> &rects, int period, int a, int w, int h, bool fromBottom)
{
    // Rows mirror columns: fromBottom measures each start upwards from h.
    for (int k = 0; k * period < h; ++k) {
        const int start = k * period;
        rects.push_back(fromBottom ? TRect{0, h - start - a, w, h - start} : TRect{0, start, w, start + a});
    }
}

// Uneven blinds: the extent itself is the period.
void unevenBlind(TWorkBitmap &display, const TWorkBitmap &image, int w, int h, int extent, int percent, bool columns,
                 bool fromEnd)
{
    // A zero or negative period would keep k * period below the edge forever, so the slat loops
    // would never end.
    if (extent <= 0)
        return;
    std::vector<TRect> rects;
    // Slat width grows with Percent: an extent of 40 at 50 % gives slats 20 wide filling half of
    // each 40-pixel period, and at 100 % the slats touch.
    const int a = MulDiv(extent, percent, 100);
    if (columns)
        addColumnSlats(rects, extent, a, w, h, fromEnd);
    else
        addRowSlats(rects, extent, a, w, h, fromEnd);
    revealRects(display, image, rects);
}

// Rectangles: bands across the picture every 3n, plus an uneven blind.
void rectangles(TWorkBitmap &display, const TWorkBitmap &image, int w, int h, int extent, int percent, bool columns,
                bool fromEnd)
{
    const int n = (columns ? h : w) / 20;
    // n is also the band step divisor (3n), so n <= 0 is rejected with the extent to keep both
    // loops finite.
    if (extent <= 0 || n <= 0)
        return;
    const int a = MulDiv(n, percent, 100);
    std::vector<TRect> rects;
    // Bands are centred at -n, 2n, 5n, ... with half-height a; with h = 200 and Percent 100, n =
    // 10 and each band covers 20 of every 30 rows.
    for (int c = -n; c < (columns ? h : w); c += 3 * n)
        rects.push_back(columns ? TRect{0, c - a, w, c + a} : TRect{c - a, 0, c + a, h});
    // The slats grow exactly as in unevenBlind and join the same region as the bands.
    const int b = MulDiv(extent, percent, 100);
    if (columns)
        addColumnSlats(rects, extent, b, w, h, fromEnd);
    else
        addRowSlats(rects, extent, b, w, h, fromEnd);
    revealRects(display, image, rects);
}

// A polygon turned by Percent x 3.6 degrees about (cx, cy); the run's key
// chooses the sense, fixed for the run.
void revealTurned(TWorkBitmap &display, const TWorkBitmap &image, std::vector<TPoint> points, int cx, int cy,
                  int percent)
{
    // percent * pi / 50 reaches a full turn (2 pi) at 100.
    const double angle = percent * std::numbers::pi / 50;
    // points is a by-value copy, so rotating it leaves the caller's vector untouched.
    RotatePoints(points, cx, cy, image.ShowKey % 2 == 0 ? angle : -angle);
    Reveal(display, image, TRegion::FromPolygon(points, TFillRule::Winding));
}

std::vector<TPoint> centredRectangle(int cx, int cy, int x, int y)
{
    // Integer halving drops a pixel for odd sizes: x = 7 gives half-width 3 and a box 6 wide.
    return {{cx - x / 2, cy - y / 2}, {cx + x / 2, cy - y / 2}, {cx + x / 2, cy + y / 2}, {cx - x / 2, cy + y / 2}};
}

TRegion diamond(int left, int top, int right, int bottom, int cx, int cy)
{
    // The vertices are the midpoints of the box's edges, so the diamond's diagonals are the box's
    // width and height.
    return Polygon({{left, cy}, {cx, top}, {right, cy}, {cx, bottom}});
}

// The zigzag band of 24 points along the middle row, or with the axes
// exchanged along the middle column.
void revealZigzag(TWorkBitmap &display, const TWorkBitmap &image, int along, int across, int extent, int percent,
                  bool vertical)
{
    const int amplitude = across / 10;
    const int spacing = along / 10;
    const int centre = across / 2;
    // m is the band's half-thickness. With across = 200, Percent 50 and extent 40: amplitude 20,
    // centre 100, m = 10 + 20 = 30; the upper edge alternates 90 and 50, the lower 150 and 110.
    const int m = MulDiv(amplitude, percent, 100) + extent / 2;
    std::vector<TPoint> points;
    points.reserve(24);
    auto add = [&](int a, int c) { points.push_back(vertical ? TPoint{c, a} : TPoint{a, c}); };
    // Twelve points at k * spacing run to 1.1 times `along`, so the band reaches past the far
    // edge.
    for (int k = 0; k <= 11; ++k)
        add(k * spacing, centre - m + (k % 2 == 0 ? amplitude : -amplitude));
    // The lower edge is walked back to close the polygon; it has the same phase as the upper one,
    // so the thickness stays 2m across every zig.
    for (int k = 11; k >= 0; --k)
        add(k * spacing, centre + m + (k % 2 == 0 ? amplitude : -amplitude));
    Reveal(display, image, TRegion::FromPolygon(points, TFillRule::Winding));
}

// Triangles reaching dx (across) and dy (down) into the frame from the
// middles of its four edges.
std::vector<TRegion> edgeTriangles(int w, int h, int dx, int dy)
{
    const int cx = w / 2;
    const int cy = h / 2;
    // Side triangles use dy as half-base and dx as depth; top and bottom ones use dx as half-base
    // and dy as depth.
    return {Triangle({0, cy - dy}, {dx, cy}, {0, cy + dy}), Triangle({w, cy - dy}, {w - dx, cy}, {w, cy + dy}),
            Triangle({cx - dx, 0}, {cx, dy}, {cx + dx, 0}), Triangle({cx - dx, h}, {cx, h - dy}, {cx + dx, h})};
}

// A pie from 12 o'clock over the whole frame, one arc point per percent;
// `turn` 1 sweeps one way, -1 the other.
void sweep(TWorkBitmap &display, const TWorkBitmap &image, int w, int h, int percent, int turn)
{
    const int cx = w / 2;
    const int cy = h / 2;
    const double start = -std::numbers::pi / 2;
    // The radius ceil(hypot(cx, cy)) reaches the corners from the centre, e.g. cx = 300, cy = 400
    // gives 500, so a full turn at 100 % covers the frame.
    Reveal(display, image,
           CreatePieRegion(cx, cy, static_cast<int>(std::ceil(std::hypot(cx, cy))), start,
                           start + turn * percent * std::numbers::pi / 50, percent));
}

} // namespace

// Blinds: slats 2n apart widening about their centre lines.
void Transition137(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int, int, int Percent)
{
    // The + 1 keeps n at least 1, so the step 2n never stalls on narrow frames.
    const int n = W / 40 + 1;
    const int a = MulDiv(n, Percent, 100);
    std::vector<TRect> rects;
    // Slats are centred at n, 3n, 5n, ... with half-width a, so at 100 % neighbours meet. W = 400
    // gives n = 11 and 19 slats, the last centred at 407.
    for (int x = n; x - n < W; x += 2 * n)
        rects.push_back({x - a, 0, x + a, H});
    revealRects(Display, Image, rects);
}

void Transition138(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int, int, int Percent)
{
    // The same scheme on rows, sized from H.
    const int n = H / 40 + 1;
    const int a = MulDiv(n, Percent, 100);
    std::vector<TRect> rects;
    for (int y = n; y - n < H; y += 2 * n)
        rects.push_back({0, y - a, W, y + a});
    revealRects(Display, Image, rects);
}

void Transition139(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int, int Percent)
{
    // Column slats from the left edge, period X; 140 runs them from the right, and 141 and 142 use
    // rows with period Y from the top and the bottom.
    unevenBlind(Display, Image, W, H, X, Percent, true, false);
}

void Transition140(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int, int Percent)
{
    unevenBlind(Display, Image, W, H, X, Percent, true, true);
}

void Transition141(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int, int Y, int Percent)
{
    unevenBlind(Display, Image, W, H, Y, Percent, false, false);
}

void Transition142(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int, int Y, int Percent)
{
    unevenBlind(Display, Image, W, H, Y, Percent, false, true);
}

// Rectangular shred: squares growing about the cell centres.
void Transition143(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int, int, int Percent)
{
    // The + 1 keeps the cell size nonzero on frames under 10 pixels; a is the half-side, reaching
    // c at 100 %.
    const int c = std::min(W, H) / 10 + 1;
    const int a = MulDiv(c, Percent, 100);
    std::vector<TRect> rects;
    ForEachCellCentre(c, W, H, [&](int x, int y) { rects.push_back({x - a, y - a, x + a, y + a}); });
    revealRects(Display, Image, rects);
}

// Sweeps.
void Transition144(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int, int, int Percent)
{
    // Turn 1 and -1 give opposite sweep senses from the same start.
    sweep(Display, Image, W, H, Percent, 1);
}

void Transition145(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int, int, int Percent)
{
    sweep(Display, Image, W, H, Percent, -1);
}

void Transition146(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int, int Percent)
{
    // Horizontal bands with column slats from the left; 147 to 149 vary the axis and the slat edge
    // the same way as the blinds.
    rectangles(Display, Image, W, H, X, Percent, true, false);
}

void Transition147(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int, int Percent)
{
    rectangles(Display, Image, W, H, X, Percent, true, true);
}

void Transition148(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int, int Y, int Percent)
{
    rectangles(Display, Image, W, H, Y, Percent, false, false);
}

void Transition149(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int, int Y, int Percent)
{
    rectangles(Display, Image, W, H, Y, Percent, false, true);
}

// Rotating shapes.
void Transition150(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent)
{
    // An X by Y rectangle turned about the frame centre.
    revealTurned(Display, Image, centredRectangle(W / 2, H / 2, X, Y), W / 2, H / 2, Percent);
}

void Transition151(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent)
{
    const int cx = W / 2;
    const int cy = H / 2;
    // An eight-point star: tips 2X and 2Y out on the axes, inner corners at X/2, Y/2 on the
    // diagonals.
    revealTurned(Display, Image,
                 {{cx - 2 * X, cy},
                  {cx - X / 2, cy - Y / 2},
                  {cx, cy - 2 * Y},
                  {cx + X / 2, cy - Y / 2},
                  {cx + 2 * X, cy},
                  {cx + X / 2, cy + Y / 2},
                  {cx, cy + 2 * Y},
                  {cx - X / 2, cy + Y / 2}},
                 cx, cy, Percent);
}

void Transition152(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent)
{
    // The same rectangle, but its pivot is (X, Y) rather than the centre, so it swings about a
    // point that moves with the extents.
    revealTurned(Display, Image, centredRectangle(W / 2, H / 2, X, Y), X, Y, Percent);
}

// Circular shred: circles growing about the cell centres.
void Transition153(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int, int, int Percent)
{
    const int c = std::min(W, H) / 10 + 1;
    // The radius is 1.5c at 100 %, e.g. c = 10 gives 15.
    const int r = MulDiv(3 * c, Percent, 200);
    std::vector<TRegion> circles;
    ForEachCellCentre(c, W, H,
                      [&](int x, int y) { circles.push_back(TRegion::FromEllipse(x - r, y - r, x + r, y + r)); });
    Reveal(Display, Image, UniteAll(std::move(circles)));
}

// V reveals and bow ties.
void Transition154(TWorkBitmap &Display, const TWorkBitmap &Image, int, int H, int X, int Y, int)
{
    // Base 2Y tall on the left edge, centred vertically, apex 2X inside; Percent is not used by
    // these shapes.
    Reveal(Display, Image, Triangle({0, H / 2 - Y}, {2 * X, H / 2}, {0, H / 2 + Y}));
}

void Transition155(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int)
{
    Reveal(Display, Image, Triangle({W, H / 2 - Y}, {W - 2 * X, H / 2}, {W, H / 2 + Y}));
}

void Transition156(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int, int X, int Y, int)
{
    Reveal(Display, Image, Triangle({W / 2 - X, 0}, {W / 2, 2 * Y}, {W / 2 + X, 0}));
}

void Transition157(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int)
{
    Reveal(Display, Image, Triangle({W / 2 - X, H}, {W / 2, H - 2 * Y}, {W / 2 + X, H}));
}

void Transition158(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int)
{
    const int cy = H / 2;
    const TRegion left = Triangle({0, cy - Y}, {X, cy}, {0, cy + Y});
    // The side triangles reach only X in, half as deep as 154's 2X.
    Reveal(Display, Image, left.united(Triangle({W, cy - Y}, {W - X, cy}, {W, cy + Y})));
}

void Transition159(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int)
{
    const int cx = W / 2;
    // Top and bottom triangles keep the full 2Y depth.
    const TRegion top = Triangle({cx - X, 0}, {cx, 2 * Y}, {cx + X, 0});
    Reveal(Display, Image, top.united(Triangle({cx - X, H}, {cx, H - 2 * Y}, {cx + X, H})));
}

// Diagonal crosses: four triangles on the middles of the edges, growing into
// the frame (160) or cut out of it and shrinking (161).
void Transition160(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int)
{
    // Half of X and Y, so each triangle's base is X or Y wide.
    Reveal(Display, Image, UniteAll(edgeTriangles(W, H, X / 2, Y / 2)));
}

void Transition161(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int)
{
    TRegion region(TRect{0, 0, W, H});
    // Depth (W - X) / 2 shrinks as X grows: at X = 0 the apexes reach the centre, at X = W they
    // vanish and the xor leaves the whole frame.
    for (const TRegion &triangle : edgeTriangles(W, H, (W - X) / 2, (H - Y) / 2))
        region = region.xored(triangle);
    Reveal(Display, Image, region);
}

void Transition162(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int, int Y, int Percent)
{
    revealZigzag(Display, Image, W, H, Y, Percent, false);
}

void Transition163(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int, int Percent)
{
    revealZigzag(Display, Image, H, W, X, Percent, true);
}

// Diamonds.
void Transition164(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int, int, int Percent)
{
    const int c = std::min(W, H) / 10 + 1;
    // b is 2c at 100 %, e.g. c = 10 at Percent 25 gives 5.
    const int b = MulDiv(c, Percent, 50);
    std::vector<TRegion> diamonds;
    ForEachCellCentre(c, W, H, [&](int x, int y) { diamonds.push_back(diamond(x - b, y - b, x + b, y + b, x, y)); });
    Reveal(Display, Image, UniteAll(std::move(diamonds)));
}

void Transition165(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int)
{
    const int cx = W / 2;
    const int cy = H / 2;
    Reveal(Display, Image, diamond(cx - X, cy - Y, cx + X, cy + Y, cx, cy));
}

void Transition166(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int)
{
    const int cx = W / 2;
    const int cy = H / 2;
    // Half-diagonals are 2cx - X and 2cy - Y. At X = 0 the diamond's edges pass through the frame
    // corners, so the xor leaves almost nothing. As X nears W the diamond shrinks to the centre,
    // and the reveal grows in from the corners.
    Reveal(Display, Image, TRegion(TRect{0, 0, W, H}).xored(diamond(X - cx, Y - cy, 3 * cx - X, 3 * cy - Y, cx, cy)));
}

void Transition167(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int)
{
    const int cx = W / 2;
    const int cy = H / 2;
    // The outer and inner diamonds differ by X/2 per side horizontally and Y/2 vertically. The xor
    // leaves a band straddling the diamond through the edge midpoints, widening both ways as X and
    // Y grow.
    const TRegion outer = diamond(-(X / 2), -(Y / 2), 2 * cx + X / 2, 2 * cy + Y / 2, cx, cy);
    Reveal(Display, Image, outer.xored(diamond(X / 2, Y / 2, 2 * cx - X / 2, 2 * cy - Y / 2, cx, cy)));
}
