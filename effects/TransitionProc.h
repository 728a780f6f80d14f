#pragma once

#include "effects/WorkBitmap.h"

// One frame of a transition. On entry Display holds the old image; the
// procedure draws the frame for Percent (1..99) onto it from Image, the new
// picture of the same W x H size. X and Y are the progress extents
// (ProgressExtents): they grow from 0 to W and H with Percent and keep the
// picture's aspect ratio. A procedure keeps no state between frames; what must
// stay fixed through a show comes from Image.ShowKey, fresh random numbers
// from Display.Random (see TWorkBitmap). It touches nothing but its arguments,
// so any thread may render as long as one show is drawn by one thread at a time.
using TTransitionProc = void (*)(TWorkBitmap &Display, const TWorkBitmap &Image, int W, int H, int X, int Y,
                                 int Percent);

// X and Y for Percent: the longer side is scaled first and the other follows
// it, so X / W and Y / H describe the same fraction.
void ProgressExtents(int w, int h, int percent, int &x, int &y);
