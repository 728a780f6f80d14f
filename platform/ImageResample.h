#pragma once

#include <QImage>

// Resamples a picture with a triangle (tent) filter. When shrinking, the filter
// widens by the reduction factor so every source pixel contributes (area-like
// smoothing, no aliasing); when enlarging it is plain bilinear interpolation.
// Sample positions are pixel centres, and weights cut by the picture's edges
// are renormalised, so a flat colour stays exactly flat.
//
// Formats of one byte per channel (BGR888, RGB888, RGB32, RGBX8888 and the
// premultiplied ARGB32/RGBA8888) are filtered as they are; other formats with
// alpha are converted to Format_ARGB32_Premultiplied first, the rest to
// Format_BGR888.
// Width and height must be at least 1 (QxError otherwise).
QImage ResampleTriangle(const QImage &source, int width, int height);

// The same resampling to `area`'s size, straight into that part of `target`, a
// Format_BGR888 picture: the pixels ResampleTriangle gives in 24 bits, without
// a picture in between. A Format_RGB32 source gives its colour bytes; other
// formats are converted to Format_BGR888 first.
void ResampleTriangleInto(const QImage &source, QImage &target, const QRect &area);
