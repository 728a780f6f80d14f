/*
 * Routes picture headers and decoding by content: bytes starting with "GIF" go through
 * ReadGifStream, and all others go to the platform's ImagingReadHeader and ImagingLoadImage.
 * ReadGif is the single path into the GIF reader and turns a reported failure into QxError. A full
 * load first makes a params-only pass to check the declared size, then rewinds and decodes.
 * LoadImagingImage then paints masked pixels white and reports the resolution.
 */
#include "compose/ImagingFiles.h"

#include "gif/GifFilterReader.h"
#include "platform/Error.h"
#include "platform/PictureCutShort.h"
#include "platform/PictureReader.h"
#include "platform/RegularFile.h"

#include <QBuffer>
#include <QFile>

#include <atomic>

namespace {

QString InvalidGif() { return QStringLiteral("Invalid or damaged GIF file"); }

bool IsGifBytes(const QByteArray &bytes)
{
    // Only three signature bytes are checked, so any version text after "GIF" takes the GIF path.
    return bytes.startsWith("GIF");
}

// Reads the GIF on the device with the GIF filter reader; raises when the
// reader reports a failure.
TIOParamsVals ReadGif(QIODevice &device, int index, bool paramsOnly, QImage &bitmap, QImage &mask, int &count)
{
    // The reader gets this flag through progress.cancel; a set flag after either pass is treated
    // as a damaged file.
    std::atomic<bool> failed{false};
    TClipProgress progress;
    progress.cancel = &failed;
    TIOParamsVals params;
    params.SetImageIndex(index);
    if (!paramsOnly) {
        // The frame's size comes from a header pass first: a small file can
        // declare a frame of hundreds of megapixels that decodes to gigabytes.
        ReadGifStream(device, bitmap, count, true, mask, true, progress, params);
        if (failed)
            throw QxError(InvalidGif());
        // The size is checked only when index names an existing image; an out-of-range index is
        // left to the decoding pass, whose null bitmap LoadImagingImage reports.
        if (index >= 0 && index < count)
            CheckPicturePixels(QSize(params.ImageWidth, params.ImageHeight));
        // The header pass has consumed the device, so it is rewound and params are reset before
        // the decoding pass starts from the header.
        if (!device.seek(0))
            throw QxError(device.errorString());
        params = TIOParamsVals();
        params.SetImageIndex(index);
    }
    ReadGifStream(device, bitmap, count, paramsOnly, mask, paramsOnly, progress, params);
    if (failed)
        throw QxError(InvalidGif());
    return params;
}

ImagingHeader GifHeader(QIODevice &device, int index)
{
    QImage bitmap, mask;
    ImagingHeader header;
    header.format = "gif";
    const TIOParamsVals params = ReadGif(device, index, true, bitmap, mask, header.imageCount);
    // For an out-of-range index the size stays empty while the image count is still reported.
    if (index >= 0 && index < header.imageCount)
        header.size = QSize(params.ImageWidth, params.ImageHeight);
    return header;
}

} // namespace

bool IsGifFile(const QString &path)
{
    if (!IsRegularFile(path)) // never open a pipe or a device to look at it
        return false;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(3) == "GIF";
}

ImagingHeader ReadImagingHeader(const QString &path, int index)
{
    if (!IsGifFile(path))
        return ImagingReadHeader(path, index);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw QxError(file.errorString());
    return GifHeader(file, index);
}

ImagingHeader ReadImagingHeader(const QByteArray &bytes, const QString &fileName, int index)
{
    if (!IsGifBytes(bytes))
        return ImagingReadHeader(bytes, fileName, index);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return GifHeader(buffer, index);
}

QImage LoadImagingImage(const QByteArray &bytes, const QString &fileName, int index, float &dpi, bool keepAlpha)
{
    if (!IsGifBytes(bytes))
        return ImagingLoadImage(bytes, fileName, index, dpi, keepAlpha);
    // The reader ends a short file quietly with what it read.
    if (IsPictureCutShort(bytes, index))
        throw QxError(QStringLiteral("图像数据不完整"));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImage bitmap, mask;
    int count = 0;
    const TIOParamsVals params = ReadGif(buffer, index, false, bitmap, mask, count);
    if (bitmap.isNull())
        throw QxError(index >= count ? QStringLiteral("image index %1 out of range").arg(index) : InvalidGif());
    QImage image = bitmap.convertToFormat(QImage::Format_BGR888);
    if (!mask.isNull()) {
        // A mask byte of 0 marks a transparent pixel, and all three channels of that 3-byte BGR
        // pixel are set to white.
        for (int y = 0; y < image.height(); ++y) {
            const uint8_t *m = mask.constScanLine(y);
            uint8_t *p = image.scanLine(y);
            for (int x = 0; x < image.width(); ++x, p += 3)
                if (m[x] == 0)
                    p[0] = p[1] = p[2] = 255;
        }
    }
    // The horizontal resolution is preferred, and DpiY is used when DpiX is 0 or negative.
    dpi = float(params.DpiX > 0 ? params.DpiX : params.DpiY);
    return image;
}
