/*
 * Declares the frame procedures for styles 1 to 57, which share one signature. Display is written
 * and Image is only read. W and H give the picture's size, X and Y how far the effect has run
 * along each axis, and Percent is a further progress argument that none of these styles reads.
 * Which of X and Y a style reads sets whether it moves sideways, vertically or toward a corner or
 * the centre.
 */
#pragma once

// Styles 1 to 57 of the effect table: the new picture slides, expands, is
// revealed, unrolls or builds up as one to four blocks.

#include "effects/TransitionProc.h"

// Styles 1 to 17 read W, H and X only, so any Y may be passed. For even W, each of them leaves the
// full new picture in place at X = W.
void Transition001(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition002(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition003(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition004(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition005(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition006(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
// Styles 7 to 9 zoom a source strip X wide that widens until it is drawn 1:1 at X = W.
void Transition007(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition008(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition009(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition010(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition011(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition012(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition013(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
// Styles 14 and 15 also draw a shaded, mirrored roll strip whose width comes from RollWidth and
// drops to 0 at the end.
void Transition014(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition015(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition016(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition017(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
// Styles 18 to 34 mirror 1 to 17 on the vertical axis. They read Y and H in place of X and W, and
// X is ignored.
void Transition018(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition019(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition020(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition021(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition022(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition023(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition024(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition025(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition026(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition027(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition028(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition029(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition030(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition031(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition032(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition033(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition034(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
// Styles 35 to 57 read both X and Y. They slide, stretch or reveal blocks anchored on a corner,
// the centre or all four corners at once.
void Transition035(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition036(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition037(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition038(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition039(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition040(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition041(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition042(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition043(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition044(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition045(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition046(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition047(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition048(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition049(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition050(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition051(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition052(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition053(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
// Style 54 clips one full-size copy to a frame-shaped region, and takes the frame's outer edge
// from Display's own size rather than W and H.
void Transition054(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition055(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
void Transition056(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
// Style 57 slides the four quarters in, each along a different edge. For even W and H they meet at
// rest at X = W, Y = H.
void Transition057(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y, int Percent);
