#include "effects/Transitions058to176.h"

#include "effects/TransitionShapes.h"
#include "effects/TransitionToolkit.h"

#include <algorithm>
#include <numbers>
#include <vector>

// Diagonal reveals and sweeps, starbursts, the triangular shred, pivots,
// speckles and random squares (the fade lives with the other pixel styles).

// Diagonal reveals: a right triangle on a corner, legs 2X and 2Y.
void Transition110(TWorkBitmap &Display, const TWorkBitmap &Image, int, int, int X, int Y, int)
{
    Reveal(Display, Image, Triangle({0, 0}, {2 * X, 0}, {0, 2 * Y}));
}

void Transition111(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int, int X, int Y, int)
{
    Reveal(Display, Image, Triangle({W, 0}, {W - 2 * X, 0}, {W, 2 * Y}));
}

void Transition112(TWorkBitmap &Display, const TWorkBitmap &Image, int, int H, int X, int Y, int)
{
    Reveal(Display, Image, Triangle({0, H}, {2 * X, H}, {0, H - 2 * Y}));
}

void Transition113(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int)
{
    Reveal(Display, Image, Triangle({W, H}, {W - 2 * X, H}, {W, H - 2 * Y}));
}

// Diagonal sweeps: two triangles whose long sides turn about the top-left and
// bottom-right corners.
void Transition114(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int, int)
{
    const TRegion left = Triangle({0, H}, {0, 0}, {X, H});
    Reveal(Display, Image, left.united(Triangle({W, H}, {W, 0}, {W - X, 0})));
}

void Transition115(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int, int Y, int)
{
    const TRegion top = Triangle({W, 0}, {0, 0}, {W, Y});
    Reveal(Display, Image, top.united(Triangle({W, H}, {0, H}, {0, H - Y})));
}

// Starbursts: four triangles from the centre, each with a corner sliding
// along an edge from one corner of the frame towards the next.
void Transition116(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int)
{
    const TPoint c{W / 2, H / 2};
    Reveal(Display, Image,
           UniteAll({Triangle(c, {0, 0}, {X, 0}), Triangle(c, {0, H}, {0, H - Y}), Triangle(c, {W, H}, {W - X, H}),
                     Triangle(c, {W, 0}, {W, Y})}));
}

void Transition117(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int)
{
    const TPoint c{W / 2, H / 2};
    Reveal(Display, Image,
           UniteAll({Triangle(c, {0, 0}, {0, Y}), Triangle(c, {0, H}, {X, H}), Triangle(c, {W, H}, {W, H - Y}),
                     Triangle(c, {W, 0}, {W - X, 0})}));
}

// Triangular shred: downward-pointing triangles grow about the centres of
// 2cw x 2ch cells; the rows go one cell beyond the picture.
void Transition118(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int, int, int Percent)
{
    const int cw = W / 10 + 1;
    const int ch = H / 10 + 1;
    const int hw = MulDiv(cw, Percent, 50);
    const int hh = MulDiv(ch, Percent, 50);
    std::vector<TRegion> triangles;
    for (int left = 0; left < W; left += 2 * cw) {
        const int x = left + cw;
        for (int top = 0; top < H + ch; top += 2 * ch) {
            const int y = top + ch;
            triangles.push_back(Triangle({x - hw, y - hh}, {x, y + hh}, {x + hw, y - hh}));
        }
    }
    Reveal(Display, Image, UniteAll(std::move(triangles)));
}

// Pivots: the new picture turned about a point one pixel beyond a corner,
// (100 - Percent) x 0.9 degrees, swinging into place. The pivot's rows count
// from the bottom, as the rotation takes them.
void Transition120(TWorkBitmap &Display, const TWorkBitmap &Image, int, int, int, int, int Percent)
{
    RotateBitmap(Display.Pixels, Image.Pixels, -1, -1, (100 - Percent) * std::numbers::pi / 200);
}

void Transition121(TWorkBitmap &Display, const TWorkBitmap &Image, int, int H, int, int, int Percent)
{
    RotateBitmap(Display.Pixels, Image.Pixels, -1, H, (Percent - 100) * std::numbers::pi / 200);
}

void Transition122(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int, int, int, int Percent)
{
    RotateBitmap(Display.Pixels, Image.Pixels, W, -1, (Percent - 100) * std::numbers::pi / 200);
}

void Transition123(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int, int, int Percent)
{
    RotateBitmap(Display.Pixels, Image.Pixels, W, H, (100 - Percent) * std::numbers::pi / 200);
}

// Speckles: a solid part with random cells sparkling ahead of it.
void Transition124(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int)
{
    Reveal(Display, Image, CreateSpeckleRegion(X, Y, W, H, 1, 0, Display.Random));
}

void Transition125(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int)
{
    Reveal(Display, Image, CreateSpeckleRegion(X, Y, W, H, 2, 0, Display.Random));
}

void Transition126(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int)
{
    Reveal(Display, Image, CreateSpeckleRegion(X, Y, W, H, 0, 1, Display.Random));
}

void Transition127(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int)
{
    Reveal(Display, Image, CreateSpeckleRegion(X, Y, W, H, 0, 2, Display.Random));
}

// Random squares: every square draws its threshold from the run's own
// sequence, so a square once shown stays shown.
void Transition128(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int, int, int Percent)
{
    const int s = 2 * (std::min(W, H) / 50 + 1);
    LocalRandom random(Image.ShowKey);
    std::vector<TRect> squares;
    for (int x = 0; x < W; x += s)
        for (int y = 0; y < H; y += s)
            if (random.next(100) < Percent)
                squares.push_back({x, y, x + s, y + s});
    Reveal(Display, Image, TRegion::FromRects(squares));
}
