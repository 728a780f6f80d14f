#pragma once

#include <QStringList>

// Before a slideshow is encoded, every picture it will show is checked by its
// header (size only, no pixels are decoded), so a picture that cannot be read
// stops the conversion before anything is written, instead of failing the run
// part way. Raises QxError with the reader's message and the picture's path
// for the first picture that fails; the first `count` pictures are checked.
void CheckPicturesReadable(const QStringList &pictures, qsizetype count);
