/*
 * Implements styles 58 to 109. Each style turns W, H and the extents X and Y into one region and
 * hands it, with the new picture, to Reveal. Three private helpers supply the shapes: a rounded
 * rectangle, a bar pattern set by a horizontal and a vertical mode number, and an uneven shred
 * pattern that also uses the display's random source. Two styles combine regions first: one by xor
 * with the frame, one by intersecting two bar patterns. Percent is never read.
 */
#include "effects/Transitions058to176.h"

#include "effects/TransitionShapes.h"
#include "effects/TransitionToolkit.h"

// Curved and elliptic reveals, bars, uneven shreds and criss-cross reveals.
// Each frame copies the new picture through one region built from the
// progress extents alone.

namespace {

// The rectangle runs from (l, t) to (r, b), and cornerW and cornerH size its corner ellipse. The
// styles here pass corners as large as the frame, so the visible edge is curved.
void revealRoundRect(TWorkBitmap &display, const TWorkBitmap &image, int l, int t, int r, int b, int cornerW,
                     int cornerH)
{
    Reveal(display, image, TRegion::FromRoundRect(l, t, r, b, cornerW, cornerH));
}

// Extents and mode numbers reach CreateBarRegion unchanged; any doubling of the extents happens in
// the caller.
void revealBars(TWorkBitmap &display, const TWorkBitmap &image, int xExtent, int yExtent, int w, int h, int horzMode,
                int vertMode)
{
    Reveal(display, image, CreateBarRegion(xExtent, yExtent, w, h, horzMode, vertMode));
}

// The random source is the display's own member, so the shred pattern depends on the state that
// source is in at each call, not only on the extents.
void revealShreds(TWorkBitmap &display, const TWorkBitmap &image, int xExtent, int yExtent, int w, int h, int horzMode,
                  int vertMode)
{
    Reveal(display, image, CreateUnevenShredRegion(xExtent, yExtent, w, h, horzMode, vertMode, display.Random));
}

} // namespace

// Curved reveals: only one rounded end, or one rounded corner, of a rounded
// rectangle reaching far beyond the frame lies in view.
void Transition058(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int, int)
{
    // The rectangle ends at column 2X, so its tip crosses the right edge at X = W/2. With a
    // 2W-wide corner ellipse, the straight span ends at 2X - W and reaches the right edge only at
    // X = W.
    revealRoundRect(Display, Image, -2 * W, 0, 2 * X, H + 1, 2 * W, 2 * W);
}

void Transition059(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int, int)
{
    // Mirror of style 58: the left edge W - 2X moves from W to -W while the far end stays at 3W.
    revealRoundRect(Display, Image, W - 2 * X, 0, 3 * W, H + 1, 2 * W, 2 * W);
}

void Transition069(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int, int Y, int)
{
    // Styles 69 and 70 are 58 and 59 turned to rows, using Y and H.
    revealRoundRect(Display, Image, 0, -2 * H, W + 1, 2 * Y, 2 * H, 2 * H);
}

void Transition070(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int, int Y, int)
{
    revealRoundRect(Display, Image, 0, H - 2 * Y, W + 1, 3 * H, 2 * H, 2 * H);
}

void Transition080(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int)
{
    // Only the bottom-right rounded corner of a rectangle from (-W, -H) to (3X/2, 3Y/2) is in
    // view. With W = 400 and H = 300, at full extent it reaches (600, 450).
    revealRoundRect(Display, Image, -W, -H, 3 * X / 2, 3 * Y / 2, 2 * W, 2 * H);
}

void Transition081(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int)
{
    // Styles 81 to 83 anchor the same rectangle off the other corners, so the curve grows from the
    // top-right, bottom-left and bottom-right in turn.
    revealRoundRect(Display, Image, W - 3 * X / 2, -H, 2 * W, 3 * Y / 2, 2 * W, 2 * H);
}

void Transition082(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int)
{
    revealRoundRect(Display, Image, -W, H - 3 * Y / 2, 3 * X / 2, 2 * H, 2 * W, 2 * H);
}

void Transition083(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int)
{
    revealRoundRect(Display, Image, W - 3 * X / 2, H - 3 * Y / 2, 2 * W, 2 * H, 2 * W, 2 * H);
}

// Elliptic reveals: a rounded rectangle whose corner ellipse is nine fifths
// of its half-size, so only a tenth of each side stays straight.
void Transition084(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int)
{
    const int cx = W / 2;
    const int cy = H / 2;
    // With W = 400, H = 300, X = 100 and Y = 50, the rectangle spans (100, 100) to (300, 200) and
    // its corner ellipse is 180 by 90.
    revealRoundRect(Display, Image, cx - X, cy - Y, cx + X, cy + Y, 9 * X / 5, 9 * Y / 5);
}

void Transition085(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int)
{
    const int cx = W / 2;
    const int cy = H / 2;
    // The window is centred on (cx, cy) with half-sizes 2cx - X and 2cy - Y, so it shrinks as X
    // and Y grow. Its corners use the nine-fifths rule on W - X and H - Y.
    const TRegion window =
        TRegion::FromRoundRect(X - cx, Y - cy, 3 * cx - X, 3 * cy - Y, 9 * (W - X) / 5, 9 * (H - Y) / 5);
    // Xor with the frame keeps what lies outside the window, so the picture closes in from the
    // edges, the reverse of style 84.
    Reveal(Display, Image, TRegion(TRect{0, 0, W, H}).xored(window));
}

// Bars: the two-phase modes get twice the extent.
void Transition060(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int, int)
{
    revealBars(Display, Image, 2 * X, 0, W, H, 1, 0);
}

void Transition061(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int, int)
{
    revealBars(Display, Image, 2 * X, 0, W, H, 2, 0);
}

void Transition062(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int, int)
{
    revealBars(Display, Image, 2 * X, 0, W, H, 4, 0);
}

void Transition063(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int, int)
{
    revealBars(Display, Image, 2 * X, 0, W, H, 5, 0);
}

void Transition064(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int, int)
{
    // Mode 3 is the one single-axis bar mode given the plain extent.
    revealBars(Display, Image, X, 0, W, H, 3, 0);
}

void Transition071(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int, int Y, int)
{
    revealBars(Display, Image, 0, 2 * Y, W, H, 0, 1);
}

void Transition072(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int, int Y, int)
{
    revealBars(Display, Image, 0, 2 * Y, W, H, 0, 2);
}

void Transition073(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int, int Y, int)
{
    revealBars(Display, Image, 0, 2 * Y, W, H, 0, 4);
}

void Transition074(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int, int Y, int)
{
    revealBars(Display, Image, 0, 2 * Y, W, H, 0, 5);
}

void Transition075(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int, int Y, int)
{
    revealBars(Display, Image, 0, Y, W, H, 0, 3);
}

// Uneven shreds: strips of random length, drawn afresh every frame.
void Transition065(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int, int)
{
    // Shred styles pass the extent undoubled for every mode.
    revealShreds(Display, Image, X, 0, W, H, 1, 0);
}

void Transition066(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int, int)
{
    revealShreds(Display, Image, X, 0, W, H, 2, 0);
}

void Transition067(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int, int)
{
    revealShreds(Display, Image, X, 0, W, H, 3, 0);
}

void Transition068(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int, int)
{
    revealShreds(Display, Image, X, 0, W, H, 4, 0);
}

void Transition076(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int, int Y, int)
{
    // Styles 76 to 79 are 65 to 68 turned to rows.
    revealShreds(Display, Image, 0, Y, W, H, 0, 1);
}

void Transition077(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int, int Y, int)
{
    revealShreds(Display, Image, 0, Y, W, H, 0, 2);
}

void Transition078(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int, int Y, int)
{
    revealShreds(Display, Image, 0, Y, W, H, 0, 3);
}

void Transition079(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int, int Y, int)
{
    revealShreds(Display, Image, 0, Y, W, H, 0, 4);
}

// Styles 100 to 109 shred along both axes at once, pairing the modes as listed.
void Transition100(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int)
{
    revealShreds(Display, Image, X, Y, W, H, 1, 1);
}

void Transition101(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int)
{
    revealShreds(Display, Image, X, Y, W, H, 1, 2);
}

void Transition102(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int)
{
    revealShreds(Display, Image, X, Y, W, H, 2, 1);
}

void Transition103(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int)
{
    revealShreds(Display, Image, X, Y, W, H, 2, 2);
}

void Transition104(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int)
{
    revealShreds(Display, Image, X, Y, W, H, 1, 3);
}

void Transition105(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int)
{
    revealShreds(Display, Image, X, Y, W, H, 2, 3);
}

void Transition106(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int)
{
    revealShreds(Display, Image, X, Y, W, H, 3, 1);
}

void Transition107(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int)
{
    revealShreds(Display, Image, X, Y, W, H, 3, 2);
}

void Transition108(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int)
{
    revealShreds(Display, Image, X, Y, W, H, 3, 3);
}

void Transition109(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int)
{
    revealShreds(Display, Image, X, Y, W, H, 4, 4);
}

// Criss-cross reveals: horizontal and vertical bars grow together.
void Transition086(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int)
{
    revealBars(Display, Image, 2 * X, 2 * Y, W, H, 1, 1);
}

void Transition087(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int)
{
    revealBars(Display, Image, 2 * X, 2 * Y, W, H, 1, 2);
}

void Transition088(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int)
{
    revealBars(Display, Image, 2 * X, 2 * Y, W, H, 2, 1);
}

void Transition089(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int)
{
    revealBars(Display, Image, 2 * X, 2 * Y, W, H, 2, 2);
}

void Transition090(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int)
{
    revealBars(Display, Image, 2 * X, 2 * Y, W, H, 4, 4);
}

void Transition091(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int)
{
    revealBars(Display, Image, 2 * X, 2 * Y, W, H, 4, 5);
}

void Transition092(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int)
{
    revealBars(Display, Image, 2 * X, 2 * Y, W, H, 5, 4);
}

void Transition093(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int)
{
    revealBars(Display, Image, 2 * X, 2 * Y, W, H, 5, 5);
}

void Transition094(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int)
{
    // Whenever either mode is 3, both extents are passed undoubled, even for an axis in mode 1 or
    // 2.
    revealBars(Display, Image, X, Y, W, H, 1, 3);
}

void Transition095(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int)
{
    revealBars(Display, Image, X, Y, W, H, 2, 3);
}

void Transition096(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int)
{
    revealBars(Display, Image, X, Y, W, H, 3, 1);
}

void Transition097(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int)
{
    revealBars(Display, Image, X, Y, W, H, 3, 2);
}

void Transition098(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int)
{
    revealBars(Display, Image, X, Y, W, H, 3, 3);
}

void Transition099(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int)
{
    // Only pixels inside both bar patterns, mode 1 on both axes and mode 2 on both axes, are
    // revealed.
    const TRegion fromBottomRight = CreateBarRegion(2 * X, 2 * Y, W, H, 1, 1);
    Reveal(Display, Image, fromBottomRight.intersected(CreateBarRegion(2 * X, 2 * Y, W, H, 2, 2)));
}
