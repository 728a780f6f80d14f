#pragma once

#include <QImage>

// A 24-bit copy (Format_BGR888) of a picture of any format, with transparent
// and translucent pixels composited over white, so what lies under them is
// the same whichever reader loaded the picture. Keeps the resolution.
QImage FlattenOverWhite(const QImage &image);
