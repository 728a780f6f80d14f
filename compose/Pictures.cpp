/*
 * Loads pictures from the bytes of one file read, trying the reader first and the imaging layer
 * after, and reads frame counts, sizes and resolutions from headers. loadPicture is the shared
 * path of the four load functions: it decodes frame 0, may stamp the dpi through SetBitmapDpi,
 * then converts to the format asked for. With keepOpaque32 it spares Format_RGB32 that conversion.
 * Indexed imaging loads check the index against checkedFrameCount before decoding.
 */
#include "compose/Pictures.h"

#include "common/ExtendedPrecision.h"
#include "compose/ImagingFiles.h"
#include "compose/PictureBytes.h"
#include "platform/Error.h"
#include "platform/PictureReader.h"

#include <QFileInfo>

#include <cmath>
#include <exception>
#include <functional>

namespace {

// GetPictureFrameCount's answer from a header read or its error.
int checkedFrameCount(const QString &path, const std::function<int()> &readCount)
{
    // A header read that throws and a count of 0 or less end in the same error; only a thrown
    // error adds its message as the detail.
    int count = 0;
    QString detail;
    try {
        count = readCount();
    } catch (const std::exception &e) {
        count = 0;
        detail = ExceptionMessage(e);
    }
    if (count <= 0)
        throw QxError(QStringLiteral("文件不是合法的图像文件!") + detail + "\r\n" + path);
    return count;
}

float loadImagingFrame(const TPictureBytes &picture, QImage &bitmap, int index, bool keepAlpha)
{
    const QString &path = picture.path;
    const int count = checkedFrameCount(
        path, [&] { return ReadImagingHeader(picture.bytes, path).imageCount; });
    // The index is checked after the count, so a file that holds no picture is reported as such
    // rather than as a bad index; index 3 of a 3-image file raises naming 3.
    if (index < 0)
        throw QxError(QStringLiteral("图片序号不能小于0\r\n") + path);
    if (index >= count)
        throw QxError(QStringLiteral("图片序号不能大于或等于") + QString::number(count) + "\r\n" + path);
    float dpi = 0;
    try {
        bitmap = LoadImagingImage(picture.bytes, path, index, dpi, keepAlpha);
    } catch (const std::exception &e) {
        throw QxError(QStringLiteral("文件不是合法的图像文件!") + ExceptionMessage(e) + "\r\n" + path);
    }
    return dpi;
}

void loadPicture(const TPictureBytes &picture, QImage &bitmap, QImage::Format pixelFormat, bool stampDpi,
                 bool keepOpaque32)
{
    float dpi = 0;
    try {
        // Any exception from the reader, whatever its cause, sends the same bytes to the imaging
        // layer, and only that layer's error reaches the caller.
        PictureReader reader(picture.path, picture.bytes);
        bitmap = reader.readFrame(0, dpi, keepOpaque32);
    } catch (const std::exception &) {
        // The imaging layer reads more formats; only its errors are reported.
        dpi = loadImagingFrame(picture, bitmap, 0, false);
    }
    if (stampDpi)
        SetBitmapDpi(bitmap, dpi);
    if (bitmap.format() != pixelFormat && !(keepOpaque32 && bitmap.format() == QImage::Format_RGB32))
        bitmap.convertTo(pixelFormat);
}

} // namespace

void LoadPictureFile(const QString &path, QImage &bitmap, QImage::Format pixelFormat, bool stampDpi)
{
    loadPicture(ReadPictureBytes(path), bitmap, pixelFormat, stampDpi, false);
}

void LoadPictureToFit(const QString &path, QImage &bitmap)
{
    loadPicture(ReadPictureBytes(path), bitmap, QImage::Format_BGR888, true, true);
}

void LoadPictureBytes(const TPictureBytes &picture, QImage &bitmap, QImage::Format pixelFormat, bool stampDpi)
{
    loadPicture(picture, bitmap, pixelFormat, stampDpi, false);
}

void LoadPictureBytesToFit(const TPictureBytes &picture, QImage &bitmap)
{
    loadPicture(picture, bitmap, QImage::Format_BGR888, true, true);
}

void LoadPictureFrameGdip(const QString &path, QImage &bitmap, float &dpi, int index)
{
    // This reader is opened on the path itself, not on bytes from ReadPictureBytes.
    PictureReader reader(path);
    bitmap = ReadPictureFrameGdip(reader, path, index, dpi);
}

QImage ReadPictureFrameGdip(PictureReader &reader, const QString &path, int index, float &dpi)
{
    const int count = reader.frameCount();
    if (index < 0)
        throw QxError(QStringLiteral("文件中图片序号不能小于0\r\n") + path);
    if (index >= count)
        throw QxError(QStringLiteral("文件中图片序号不能大于或等于") + QString::number(count) + "\r\n" + path);
    return reader.readFrame(index, dpi);
}

float LoadPictureFrameImaging(const QString &path, QImage &bitmap, int index, bool keepAlpha)
{
    return loadImagingFrame(ReadPictureBytes(path), bitmap, index, keepAlpha);
}

int GetPictureFrameCount(const QString &path)
{
    // The existence check comes first, so a missing file gets the missing-file message rather than
    // the not-a-picture one.
    if (!QFileInfo::exists(path))
        throw QxError(QStringLiteral("文件不存在!") + path);
    return checkedFrameCount(path, [&] { return ReadImagingHeader(path).imageCount; });
}

QSize GetPictureSize(const QString &path, int index)
{
    try {
        const QSize size = ReadImagingHeader(path, index).size;
        // An invalid size and a thrown error both give 0 × 0, so callers need test for that alone.
        return size.isValid() ? size : QSize(0, 0);
    } catch (const std::exception &) {
        return QSize(0, 0);
    }
}

void SetBitmapDpi(QImage &bitmap, double dpi)
{
    // Pixels per metre, rounded half to even, stored whole on both axes.
    if (!std::isfinite(dpi))
        return;
    // 39.370079 inches to the metre, in extended precision.
    const TExtended inchesPerMetre = TExtended::FromParts(false, 0x9D7AF5FD47BEDB73u, -58);
    // For example, 96 dpi gives about 3779.53, so 3780 is stored.
    const int64_t perMetre = (TExtended(dpi) * inchesPerMetre).roundedHalfEven();
    // A dpi of 0 or below rounds under 1 and leaves the old resolution; the upper bound keeps the
    // int cast in range.
    if (!(perMetre >= 1 && perMetre <= INT32_MAX))
        return; // QImage keeps a positive resolution only
    bitmap.setDotsPerMeterX(int(perMetre));
    bitmap.setDotsPerMeterY(int(perMetre));
}
