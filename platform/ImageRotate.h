#pragma once

#include <QColor>
#include <QImage>

// Rotates a picture clockwise by `degrees` onto `background`. The canvas grows
// to the rotated picture's bounding box. Multiples of 90 degrees move pixels
// exactly (no filtering), alpha included: a picture with an alpha channel
// comes back as Format_ARGB32, any other as Format_BGR888. Other angles are
// filtered bilinearly with antialiased edges, the picture taken over white
// and the new corners filled with `background`; the result is Format_BGR888.
QImage RotateImage(const QImage &image, double degrees, const QColor &background);
