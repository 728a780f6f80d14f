#pragma once

#include <QImage>

// A 24-bit copy (Format_BGR888) of a picture of any format, with transparent
// and translucent pixels composited over white, so what lies under them is
// the same whichever reader loaded the picture. Keeps the resolution.
QImage FlattenOverWhite(const QImage &image);

// The same for a picture the caller gives up: an opaque one is converted in
// its own buffer, so a large picture is never held twice while it is read.
QImage FlattenOverWhite(QImage &&image);
