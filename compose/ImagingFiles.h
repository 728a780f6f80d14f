#pragma once

#include "platform/ImagingIO.h"

#include <QByteArray>
#include <QImage>
#include <QString>

// The imaging layer as the picture loaders use it: GIF files (recognised by
// their signature, whatever their name) are read by the program's own GIF
// filter reader, every other format by the platform's decoders. Errors raise
// QxError with the reader's own message.

// Header of image `index`: the number of images and that image's size.
ImagingHeader ReadImagingHeader(const QString &path, int index = 0);
// The same from the bytes of the file `fileName` read already.
ImagingHeader ReadImagingHeader(const QByteArray &bytes, const QString &fileName, int index = 0);

// Decodes image `index` of the bytes of the file `fileName` as Format_BGR888
// with transparent pixels over white (other formats than GIF keep their alpha
// channel when `keepAlpha` is set); `dpi` receives its resolution. Bytes that
// hold the image only in part are refused.
QImage LoadImagingImage(const QByteArray &bytes, const QString &fileName, int index, float &dpi,
                        bool keepAlpha = false);

// True when the file starts with the GIF signature.
bool IsGifFile(const QString &path);
