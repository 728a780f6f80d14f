/*
 * Converts pictures to Format_RGB32, passing through those already in it.
 */
#include "effects/WorkBitmap.h"

QImage ToWorkFormat(const QImage &picture)
{
    if (picture.format() == QImage::Format_RGB32)
        return picture;
    return picture.convertToFormat(QImage::Format_RGB32);
}
