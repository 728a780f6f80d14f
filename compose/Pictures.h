#pragma once

#include <QImage>
#include <QSize>
#include <QString>

class PictureReader;
struct TPictureBytes;

// Loading pictures and reading their headers. Pictures are read through the
// GDI+-style reader first and through the imaging layer when that fails, both
// from the same bytes of one read of the file (ReadPictureBytes). A picture
// those bytes hold only in part (a file still being copied) fails as one
// that cannot be read. Bitmaps are QImage; 24-bit means Format_BGR888.

// Loads the first frame of a picture file into `bitmap`, in `pixelFormat`.
// With `stampDpi` the picture's resolution is stamped into the bitmap.
// Only the imaging layer's errors reach the caller.
void LoadPictureFile(const QString &path, QImage &bitmap,
                     QImage::Format pixelFormat = QImage::Format_BGR888, bool stampDpi = true);
// Loads a picture to be fitted to a frame: as LoadPictureFile in 24 bits, but
// an opaque picture that decodes in 32 bits (a JPEG) stays Format_RGB32, whose
// colour bytes FitBitmapToFrame reads as they are, sparing a conversion and a
// copy of the whole picture.
void LoadPictureToFit(const QString &path, QImage &bitmap);
// The same two from bytes read already: the picture is exactly the bytes that
// were checksummed, whatever happened to the file since.
void LoadPictureBytes(const TPictureBytes &picture, QImage &bitmap,
                      QImage::Format pixelFormat = QImage::Format_BGR888, bool stampDpi = true);
void LoadPictureBytesToFit(const TPictureBytes &picture, QImage &bitmap);

// Loads frame `index` through the GDI+-style reader (24-bit, transparent
// pixels over white); `dpi` receives its resolution.
void LoadPictureFrameGdip(const QString &path, QImage &bitmap, float &dpi, int index);

// The same from a reader that has `path` open already: reading the frames in
// order, each read goes on from the one before.
QImage ReadPictureFrameGdip(PictureReader &reader, const QString &path, int index, float &dpi);

// Loads image `index` through the imaging layer (24-bit; with `keepAlpha` a
// picture with transparency comes as 32-bit with its alpha); returns its
// resolution.
float LoadPictureFrameImaging(const QString &path, QImage &bitmap, int index, bool keepAlpha = false);

// Number of images in the file (at least 1); raises when there is no file or
// it is not a picture.
int GetPictureFrameCount(const QString &path);

// Width and height of image `index` from the file header; 0 × 0 when nothing
// can be read.
QSize GetPictureSize(const QString &path, int index = 0);

// Stamps `dpi` into the bitmap as its resolution (both axes), as whole pixels
// per metre; a value that rounds to 0 or less leaves the resolution as it was.
void SetBitmapDpi(QImage &bitmap, double dpi);
