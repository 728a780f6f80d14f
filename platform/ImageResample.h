#pragma once

#include <QImage>

// Resamples a picture with a triangle (tent) filter. When shrinking, the filter
// widens by the reduction factor so every source pixel contributes (area-like
// smoothing, no aliasing); when enlarging it is plain bilinear interpolation.
// Sample positions are pixel centres, and weights cut by the picture's edges
// are renormalised, so a flat colour stays exactly flat.
//
// 24-bit and 32-bit formats are filtered as they are (each byte channel on its
// own; alpha should be premultiplied, which is what other formats with alpha
// are converted to); any other format is converted to Format_BGR888 first.
// Width and height must be at least 1 (QxError otherwise).
QImage ResampleTriangle(const QImage &source, int width, int height);
