#pragma once

#include <QColor>
#include <QImage>
#include <QSize>

// Fitting and resizing of 24-bit bitmaps (QImage Format_BGR888).

// The factor that fits w × h into W × H (the smaller of W/w and H/h). Raises
// for sizes not above 0. A side it scales below one pixel (a panorama strip)
// is fitted to one pixel, never refused.
double FitRatio(int w, int h, int W, int H);

// The largest factor, at most 1, that fits W × H into `workArea`
// (a W or H not above 0 is taken as 2).
double FitToScreenRatio(int W, int H, const QSize &workArea);
// The same for the screen work area reported by the dialog service.
double FitToScreenRatio(int W, int H);

// Makes `bitmap` W × H: the picture resampled with the triangle filter to fit
// with its aspect kept, centred on white. The side that binds is exactly W
// (or H); the other side is computed in integers; no side is below 1.
void FitBitmapToFrame(QImage &bitmap, int W, int H);

// Makes `bitmap` W × H with the picture stretched over it (aspect not kept),
// area-averaged when shrinking; keeps the pixel format. A W or H not above 0
// leaves an empty bitmap.
void StretchBitmap(QImage &bitmap, int W, int H);

// StretchBitmap to ScaledSize(bitmap's size, factor).
void ScaleBitmap(QImage &bitmap, double factor);
// (w × factor, h × factor), each product taken in extended precision and
// truncated toward zero.
QSize ScaledSize(QSize size, double factor);

// Makes `bitmap` W × H with the picture stretched over it with high-quality
// filtering, composited over `background`; 24-bit. A W or H not above 0
// leaves an empty bitmap.
void StretchBitmapGdip(QImage &bitmap, int W, int H, const QColor &background);
