#pragma once

#include <QString>

// Rebuilds the EXIF thumbnail embedded in a picture file from the picture
// itself (160 pixels wide, aspect kept) and sets the orientation tag to 1.
// Answers false, leaving the file untouched, when the file holds no EXIF
// thumbnail. The file is rewritten the way a rotation rewrites it: made in
// memory, put in place whole, times kept, files of several images refused;
// a failure raises QxError and leaves the file as it was.
bool UpdateExifThumbnail(const QString &path);
