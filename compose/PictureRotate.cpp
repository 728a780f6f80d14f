#include "compose/PictureRotate.h"

#include "compose/Pictures.h"
#include "platform/Error.h"
#include "platform/ExifMetadata.h"
#include "platform/FlattenImage.h"
#include "platform/ImageRotate.h"
#include "platform/ImagingIO.h"
#include "platform/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>

namespace {

bool IsJpegName(const QString &path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    return ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") || ext == QLatin1String("jpe")
        || ext == QLatin1String("jfif");
}

QByteArray ReadWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw QxError(QStringLiteral("文件读取失败!\r\n") + path + "\r\n" + file.errorString());
    return file.readAll();
}

} // namespace

void RotatePictureFile(const QString &source, bool rotateThumbnail, const QString &target, double angle,
                       const QColor &background)
{
    const QString out = target.isEmpty() ? source : target;

    // Rotating keeps one image; the others of an animation or a multi-page
    // file would be lost, so such files are left alone.
    const int count = GetPictureFrameCount(source);
    if (count > 1)
        throw QxError(QStringLiteral("文件中有%1幅图像，旋转后只能保存一幅，已取消旋转!\r\n").arg(count) + source);

    QImage picture;
    const float dpi = LoadPictureFrameImaging(source, picture, 0);
    const QByteArray sourceBytes = ReadWholeFile(source);
    ExifMetadata exif = ExifMetadata::fromJpeg(sourceBytes);

    QImage rotated = RotateImage(picture, angle, background);
    SetBitmapDpi(rotated, dpi);

    if (rotateThumbnail && !exif.isEmpty()) {
        const QImage thumbnail = exif.thumbnailImage();
        if (CopyThumbnailBitmap(&thumbnail, nullptr)) {
            exif.rebuildThumbnail(rotated, 160);
            exif.setOrientation(1);
        }
    }

    QByteArray bytes;
    try {
        bytes = ImagingEncode(rotated, out);
    } catch (const std::exception &e) {
        throw QxError(QStringLiteral("图片保存失败!") + ExceptionMessage(e) + "\r\n" + out);
    }
    if (IsJpegName(out) && !exif.isEmpty())
        bytes = exif.embedInJpeg(bytes);
    QDir().mkpath(QFileInfo(out).path()); // a folder that cannot be made fails the write
    WriteFileAtomically(out, bytes);
}

bool CopyThumbnailBitmap(const QImage *thumbnail, QImage *bitmap)
{
    if (!thumbnail || thumbnail->isNull() || thumbnail->width() <= 0 || thumbnail->height() <= 0)
        return false;
    if (bitmap)
        *bitmap = FlattenOverWhite(*thumbnail);
    return true;
}
