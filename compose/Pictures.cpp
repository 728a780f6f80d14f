#include "compose/Pictures.h"

#include "common/ExtendedPrecision.h"
#include "compose/ImagingFiles.h"
#include "platform/Error.h"
#include "platform/PictureReader.h"

#include <QFileInfo>

#include <cmath>
#include <exception>

namespace {

void loadPicture(const QString &path, QImage &bitmap, QImage::Format pixelFormat, bool stampDpi, bool keepOpaque32)
{
    float dpi = 0;
    try {
        PictureReader reader(path);
        bitmap = reader.readFrame(0, dpi, keepOpaque32);
    } catch (const std::exception &) {
        // The imaging layer reads more formats; only its errors are reported.
        dpi = LoadPictureFrameImaging(path, bitmap, 0);
    }
    if (stampDpi)
        SetBitmapDpi(bitmap, dpi);
    if (bitmap.format() != pixelFormat && !(keepOpaque32 && bitmap.format() == QImage::Format_RGB32))
        bitmap.convertTo(pixelFormat);
}

} // namespace

void LoadPictureFile(const QString &path, QImage &bitmap, QImage::Format pixelFormat, bool stampDpi)
{
    loadPicture(path, bitmap, pixelFormat, stampDpi, false);
}

void LoadPictureToFit(const QString &path, QImage &bitmap)
{
    loadPicture(path, bitmap, QImage::Format_BGR888, true, true);
}

void LoadPictureFrameGdip(const QString &path, QImage &bitmap, float &dpi, int index)
{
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
    const int count = GetPictureFrameCount(path);
    if (index < 0)
        throw QxError(QStringLiteral("图片序号不能小于0\r\n") + path);
    if (index >= count)
        throw QxError(QStringLiteral("图片序号不能大于或等于") + QString::number(count) + "\r\n" + path);
    float dpi = 0;
    try {
        bitmap = LoadImagingImage(path, index, dpi, keepAlpha);
    } catch (const std::exception &e) {
        throw QxError(QStringLiteral("文件不是合法的图像文件!") + ExceptionMessage(e) + "\r\n" + path);
    }
    return dpi;
}

int GetPictureFrameCount(const QString &path)
{
    if (!QFileInfo::exists(path))
        throw QxError(QStringLiteral("文件不存在!") + path);
    int count = 0;
    QString detail;
    try {
        count = ReadImagingHeader(path).imageCount;
    } catch (const std::exception &e) {
        count = 0;
        detail = ExceptionMessage(e);
    }
    if (count <= 0)
        throw QxError(QStringLiteral("文件不是合法的图像文件!") + detail + "\r\n" + path);
    return count;
}

QSize GetPictureSize(const QString &path, int index)
{
    try {
        const QSize size = ReadImagingHeader(path, index).size;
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
    const int64_t perMetre = (TExtended(dpi) * inchesPerMetre).roundedHalfEven();
    if (!(perMetre >= 1 && perMetre <= INT32_MAX))
        return; // QImage keeps a positive resolution only
    bitmap.setDotsPerMeterX(int(perMetre));
    bitmap.setDotsPerMeterY(int(perMetre));
}
