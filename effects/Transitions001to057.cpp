/*
 * Builds one frame of each of styles 1 to 57 by copying and stretching blocks of the new picture
 * into the display bitmap. Copy moves a 1:1 block from a chosen source corner, Same copies a block
 * from its own position, Stretch maps any source rectangle onto any destination rectangle, and
 * Whole squeezes the full W x H picture into a block. Each style reads only W, H and the extents X
 * and Y, never Percent. The roll styles also size a strip with RollWidth and then shade it.
 */
#include "effects/Transitions001to057.h"

#include "effects/Blit.h"
#include "effects/TransitionToolkit.h"

#include <algorithm>

namespace {

// copy (x, y, w, h) from (sx, sy): a 1:1 block of the new picture.
inline void Copy(TWorkBitmap &d, const TWorkBitmap &i, int x, int y, int w, int h, int sx, int sy)
{
    CopyBlock(d.Pixels, x, y, w, h, i.Pixels, sx, sy);
}

// copy from the same place.
inline void Same(TWorkBitmap &d, const TWorkBitmap &i, int x, int y, int w, int h)
{
    CopyBlock(d.Pixels, x, y, w, h, i.Pixels, x, y);
}

// Destination (x, y, w, h) takes source (sx, sy, sw, sh), so the two sizes may differ. The roll
// styles pass a negative destination size to get their mirrored strip.
inline void Stretch(TWorkBitmap &d, const TWorkBitmap &i, int x, int y, int w, int h, int sx, int sy, int sw,
                    int sh)
{
    StretchBlock(d.Pixels, x, y, w, h, i.Pixels, sx, sy, sw, sh);
}

// stretch from the whole picture.
inline void Whole(TWorkBitmap &d, const TWorkBitmap &i, int x, int y, int w, int h, int W, int H)
{
    StretchBlock(d.Pixels, x, y, w, h, i.Pixels, 0, 0, W, H);
}

// Width of the roll of the unroll styles: a tenth of the side, no wider than
// the part already unrolled, and half the remaining part near the far edge.
int RollWidth(int side, int extent)
{
    int r = side / 10;
    if (extent < r)
        r = extent;
    else if (side - extent < 2 * r)
        r = (side - extent) / 2;
    return r;
}

} // namespace

void Transition001(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int X, int, int)
{
    // The whole picture is squeezed into the rightmost X columns. At X = W it is 1:1; at X = W/4
    // it is a quarter-width copy against the right edge.
    Whole(D, I, W - X, 0, X, H, W, H);
}

void Transition002(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int X, int, int)
{
    Whole(D, I, 0, 0, X, H, W, H);
}

void Transition003(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int X, int, int)
{
    // The picture's left edge sits at W - X. It moves from W at X = 0 to 0 at X = W, so the
    // picture slides in from the right.
    Copy(D, I, W - X, 0, W, H, 0, 0);
}

void Transition004(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int X, int, int)
{
    Copy(D, I, X - W, 0, W, H, 0, 0);
}

void Transition005(TWorkBitmap &D, const TWorkBitmap &I, int, int H, int X, int, int) { Same(D, I, 0, 0, X, H); }

void Transition006(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int X, int, int)
{
    Same(D, I, W - X, 0, X, H);
}

void Transition007(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int X, int, int)
{
    // The first X source columns fill a block 2W - X wide. With W = 400 and X = 100, 100 columns
    // span 700. At X = W the copy is 400 over 400.
    Stretch(D, I, 0, 0, 2 * W - X, H, 0, 0, X, H);
}

void Transition008(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int X, int, int)
{
    Stretch(D, I, X - W, 0, 2 * W - X, H, W - X, 0, X, H);
}

void Transition009(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int X, int, int)
{
    // The block runs from X - W to 2W - X, which centres it on W/2. The X-wide source strip is
    // centred too, so at X = W both are the full frame.
    Stretch(D, I, X - W, 0, 3 * W - 2 * X, H, (W - X) / 2, 0, X, H);
}

void Transition010(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int X, int, int)
{
    Whole(D, I, (W - X) / 2, 0, X, H, W, H);
}

void Transition011(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int X, int, int)
{
    Same(D, I, (W - X) / 2, 0, X, H);
}

void Transition012(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int X, int, int)
{
    const int X2 = X / 2;
    // Both halves come from their own positions, so the picture is uncovered from both side edges
    // toward the middle. For odd X this shows one column fewer than X.
    Copy(D, I, 0, 0, X2, H, 0, 0);
    Same(D, I, W - X2, 0, X2, H);
}

void Transition013(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int X, int, int)
{
    const int X2 = X / 2, W2 = W / 2;
    Stretch(D, I, 0, 0, X2, H, 0, 0, W2, H);
    Stretch(D, I, W - X2, 0, X2, H, W2, 0, W2, H);
}

void Transition014(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int X, int, int)
{
    const int r = RollWidth(W, X);
    // The r columns starting at X + r are drawn into columns X to X + r - 1 with a negative width,
    // which forms the mirrored back of the roll.
    Stretch(D, I, X + r - 1, 0, -r, H, X + r, 0, r, H);
    Copy(D, I, 0, 0, X, H, 0, 0);
    // The shading covers the r columns from X, the strip just drawn, so it has to follow the
    // stretch.
    ShadeColumns(D.Pixels, 64, X, r);
}

void Transition015(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int X, int, int)
{
    // The mirrored strip starts one column further out than style 14's
    // counterpart; near the end that column is -1, which the blit skips.
    const int r = RollWidth(W, X);
    // The roll occupies W - X - r to W - X - 1. It is filled, mirrored, from the r columns
    // starting at W - X - 2r - 1.
    Stretch(D, I, W - X - 1, 0, -r, H, W - X - 2 * r - 1, 0, r, H);
    Same(D, I, W - X, 0, X, H);
    ShadeColumns(D.Pixels, 64, W - X - r, r);
}

void Transition016(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int X, int, int)
{
    Copy(D, I, 0, 0, X, H, 0, 0);
    // After the 1:1 part, a strip at most W/10 wide, starting at X, is stretched over the
    // remaining W - X columns. With W = 400 and X = 100, 40 columns cover 300. From X = 360 on, s
    // equals W - X and the stretch is 1:1.
    const int s = std::min(W - X, W / 10);
    Stretch(D, I, X, 0, W - X, H, X, 0, s, H);
}

void Transition017(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int X, int, int)
{
    Same(D, I, W - X, 0, X, H);
    // s chooses the strip that ends at W - X. For W = 400 and X = 100 that is columns 260 to 299,
    // spread over the 300 left columns. Near the end s clamps to 0 and the copy becomes 1:1.
    const int s = std::max(W - X - W / 10, 0);
    Stretch(D, I, 0, 0, W - X, H, s, 0, W - X - s, H);
}

void Transition018(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int, int Y, int)
{
    // Styles 18 to 34 repeat 1 to 17 on the vertical axis, with Y and H in place of X and W.
    Whole(D, I, 0, H - Y, W, Y, W, H);
}

void Transition019(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int, int Y, int)
{
    Whole(D, I, 0, 0, W, Y, W, H);
}

void Transition020(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int, int Y, int)
{
    Copy(D, I, 0, H - Y, W, H, 0, 0);
}

void Transition021(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int, int Y, int)
{
    Copy(D, I, 0, Y - H, W, H, 0, 0);
}

void Transition022(TWorkBitmap &D, const TWorkBitmap &I, int W, int, int, int Y, int) { Copy(D, I, 0, 0, W, Y, 0, 0); }

void Transition023(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int, int Y, int)
{
    Same(D, I, 0, H - Y, W, Y);
}

void Transition024(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int, int Y, int)
{
    Stretch(D, I, 0, 0, W, 2 * H - Y, 0, 0, W, Y);
}

void Transition025(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int, int Y, int)
{
    Stretch(D, I, 0, Y - H, W, 2 * H - Y, 0, H - Y, W, Y);
}

void Transition026(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int, int Y, int)
{
    Stretch(D, I, 0, Y - H, W, 3 * H - 2 * Y, 0, (H - Y) / 2, W, Y);
}

void Transition027(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int, int Y, int)
{
    Whole(D, I, 0, (H - Y) / 2, W, Y, W, H);
}

void Transition028(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int, int Y, int)
{
    Same(D, I, 0, (H - Y) / 2, W, Y);
}

void Transition029(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int, int Y, int)
{
    const int Y2 = Y / 2;
    Copy(D, I, 0, 0, W, Y2, 0, 0);
    Same(D, I, 0, H - Y2, W, Y2);
}

void Transition030(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int, int Y, int)
{
    const int Y2 = Y / 2, H2 = H / 2;
    Stretch(D, I, 0, 0, W, Y2, 0, 0, W, H2);
    Stretch(D, I, 0, H - Y2, W, Y2, 0, H2, W, H2);
}

void Transition031(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int, int Y, int)
{
    const int r = RollWidth(H, Y);
    Stretch(D, I, 0, Y + r - 1, W, -r, 0, Y + r, W, r);
    Copy(D, I, 0, 0, W, Y, 0, 0);
    ShadeRows(D.Pixels, 64, Y, r);
}

void Transition032(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int, int Y, int)
{
    const int r = RollWidth(H, Y);
    Stretch(D, I, 0, H - Y - 1, W, -r, 0, H - Y - 2 * r - 1, W, r);
    Same(D, I, 0, H - Y, W, Y);
    ShadeRows(D.Pixels, 64, H - Y - r, r);
}

void Transition033(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int, int Y, int)
{
    Copy(D, I, 0, 0, W, Y, 0, 0);
    const int s = std::min(H - Y, H / 10);
    Stretch(D, I, 0, Y, W, H - Y, 0, Y, W, s);
}

void Transition034(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int, int Y, int)
{
    Same(D, I, 0, H - Y, W, Y);
    const int s = std::max(H - Y - H / 10, 0);
    Stretch(D, I, 0, 0, W, H - Y, 0, s, W, H - Y - s);
}

void Transition035(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int X, int Y, int)
{
    // Styles 35 to 53 apply the single-axis patterns on both axes at once. Here the whole picture
    // shrinks into the bottom-right X by Y block.
    Whole(D, I, W - X, H - Y, X, Y, W, H);
}

void Transition036(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int X, int Y, int)
{
    Whole(D, I, W - X, 0, X, Y, W, H);
}

void Transition037(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int X, int Y, int)
{
    Whole(D, I, 0, 0, X, Y, W, H);
}

void Transition038(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int X, int Y, int)
{
    Whole(D, I, 0, H - Y, X, Y, W, H);
}

void Transition039(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int X, int Y, int)
{
    Copy(D, I, W - X, H - Y, W, H, 0, 0);
}

void Transition040(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int X, int Y, int)
{
    Copy(D, I, W - X, Y - H, W, H, 0, 0);
}

void Transition041(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int X, int Y, int)
{
    Copy(D, I, X - W, Y - H, W, H, 0, 0);
}

void Transition042(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int X, int Y, int)
{
    Copy(D, I, X - W, H - Y, W, H, 0, 0);
}

void Transition043(TWorkBitmap &D, const TWorkBitmap &I, int, int, int X, int Y, int) { Copy(D, I, 0, 0, X, Y, 0, 0); }

void Transition044(TWorkBitmap &D, const TWorkBitmap &I, int, int H, int X, int Y, int)
{
    Same(D, I, 0, H - Y, X, Y);
}

void Transition045(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int X, int Y, int)
{
    Same(D, I, W - X, H - Y, X, Y);
}

void Transition046(TWorkBitmap &D, const TWorkBitmap &I, int W, int, int X, int Y, int)
{
    Same(D, I, W - X, 0, X, Y);
}

void Transition047(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int X, int Y, int)
{
    // X by Y source pixels fill a (2W - X) by (2H - Y) block anchored at the top-left.
    Stretch(D, I, 0, 0, 2 * W - X, 2 * H - Y, 0, 0, X, Y);
}

void Transition048(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int X, int Y, int)
{
    Stretch(D, I, 0, Y - H, 2 * W - X, 2 * H - Y, 0, H - Y, X, Y);
}

void Transition049(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int X, int Y, int)
{
    Stretch(D, I, X - W, Y - H, 2 * W - X, 2 * H - Y, W - X, H - Y, X, Y);
}

void Transition050(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int X, int Y, int)
{
    Stretch(D, I, X - W, 0, 2 * W - X, 2 * H - Y, W - X, 0, X, Y);
}

void Transition051(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int X, int Y, int)
{
    Stretch(D, I, X - W, Y - H, 3 * W - 2 * X, 3 * H - 2 * Y, (W - X) / 2, (H - Y) / 2, X, Y);
}

void Transition052(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int X, int Y, int)
{
    Whole(D, I, (W - X) / 2, (H - Y) / 2, X, Y, W, H);
}

void Transition053(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int X, int Y, int)
{
    Same(D, I, (W - X) / 2, (H - Y) / 2, X, Y);
}

void Transition054(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int X, int Y, int)
{
    // A frame of the picture growing inward: everything but the centre block.
    const int X2 = X / 2, Y2 = Y / 2;
    // TRect takes left, top, right and bottom. The hole runs from (X/2, Y/2) to (W - X/2, H -
    // Y/2), so for even W and H it is empty at X = W, Y = H. The outer edge comes from the
    // display's own size.
    const TRegion frame = TRegion(TRect{0, 0, D.width(), D.height()})
                              .subtracted(TRegion(TRect{X2, Y2, W - X2, H - Y2}));
    CopyBlock(D.Pixels, 0, 0, W, H, I.Pixels, 0, 0, &frame);
}

void Transition055(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int X, int Y, int)
{
    const int X2 = X / 2, Y2 = Y / 2;
    // Each corner shows an X/2 by Y/2 block from its own place, so the picture closes in on the
    // centre from all four corners.
    Same(D, I, 0, 0, X2, Y2);
    Same(D, I, 0, H - Y2, X2, Y2);
    Same(D, I, W - X2, H - Y2, X2, Y2);
    Same(D, I, W - X2, 0, X2, Y2);
}

void Transition056(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int X, int Y, int)
{
    const int X2 = X / 2, Y2 = Y / 2, W2 = W / 2, H2 = H / 2;
    Stretch(D, I, 0, 0, X2, Y2, 0, 0, W2, H2);
    Stretch(D, I, 0, H - Y2, X2, Y2, 0, H2, W2, H2);
    Stretch(D, I, W - X2, H - Y2, X2, Y2, W2, H2, W2, H2);
    Stretch(D, I, W - X2, 0, X2, Y2, W2, 0, W2, H2);
}

void Transition057(TWorkBitmap &D, const TWorkBitmap &I, int W, int H, int X, int Y, int)
{
    const int X2 = X / 2, Y2 = Y / 2, W2 = W / 2, H2 = H / 2;
    // Each quarter slides 1:1 along a different edge: the top-left from the left, the top-right
    // down from the top, the bottom-right from the right, and the bottom-left up from the bottom.
    Copy(D, I, X2 - W2, 0, W2, H2, 0, 0);
    Copy(D, I, W2, Y2 - H2, W2, H2, W2, 0);
    Copy(D, I, W - X2, H2, W2, H2, W2, H2);
    Copy(D, I, 0, H - Y2, W2, H2, 0, H2);
}
