#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// The imaging layer's file access: every format the decoders know, found by
// the extension or, when that does not fit, by the content; the EXIF
// orientation is not applied. Errors raise QxError with
// the decoder's own message (the callers put their Chinese text before it).

struct ImagingHeader {
    QByteArray format; // decoder name, e.g. "jpeg", "tiff"
    int imageCount = 0;
    QSize size;        // of the image asked for
};

// Reads the header of image `index` (only as much of the file as needed).
ImagingHeader ImagingReadHeader(const QString &path, int index = 0);
// The same from the bytes of a file read already; `fileName` gives the
// extension.
ImagingHeader ImagingReadHeader(const QByteArray &bytes, const QString &fileName, int index = 0);

// Decodes image `index` of the bytes of the file `fileName` as Format_BGR888
// with transparent pixels over white (with `keepAlpha`, a picture with an
// alpha channel comes as Format_ARGB32 instead); `dpi` receives its
// resolution (horizontal, else vertical). Bytes that hold the image only in
// part (IsPictureCutShort) are refused.
QImage ImagingLoadImage(const QByteArray &bytes, const QString &fileName, int index, float &dpi,
                        bool keepAlpha = false);

// Encodes a picture in the format that the extension of `fileName` selects
// (".jpg", ".png", ".bmp", ".tif", ...), into memory. JPEG uses `jpegQuality`.
QByteArray ImagingEncode(const QImage &image, const QString &fileName, int jpegQuality = 92);
