#pragma once

#include <QColor>
#include <QImage>

// Rotates a picture clockwise by `degrees` onto `background`. The canvas grows
// to the rotated picture's bounding box. Multiples of 90 degrees move pixels
// exactly (no filtering); other angles are filtered bilinearly with
// antialiased edges. The result is Format_BGR888.
QImage RotateImage(const QImage &image, double degrees, const QColor &background);
