#pragma once

#include <QColor>
#include <QImage>
#include <QString>

// Rotates a picture file by `angle` degrees clockwise onto `background` and
// writes it to `target` (empty: back over `source`) in the format that the
// target's extension selects. The new file is made in memory first and put in
// place only when it is complete, so a failure never harms the existing file.
// A JPEG keeps its EXIF data; with `rotateThumbnail` an embedded EXIF
// thumbnail is rebuilt from the rotated picture (160 pixels wide) and the
// orientation tag set to 1. A GIF is written by the program's GIF codec; one
// turned by quarter turns is the picture shown on its logical screen, turned
// with its colours and transparency exact (RotateGifBytes). Files holding
// several images (an animated GIF) are refused.
void RotatePictureFile(const QString &source, bool rotateThumbnail, const QString &target, double angle,
                       const QColor &background = Qt::white);

// True when `thumbnail` exists and is not empty; then copies it into `bitmap`
// (when given) as a 24-bit picture.
bool CopyThumbnailBitmap(const QImage *thumbnail, QImage *bitmap);
