#include "compose/PictureRotate.h"

#include "common/FileUtils.h"
#include "common/Paths.h"
#include "compose/GifRotate.h"
#include "compose/Pictures.h"
#include "gif/GifException.h"
#include "gif/GifPicture.h"
#include "platform/Error.h"
#include "platform/ExifMetadata.h"
#include "platform/FlattenImage.h"
#include "platform/ImageRotate.h"
#include "platform/ImagingIO.h"
#include "platform/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <exception>

namespace {

bool IsJpegName(const QString &path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    return ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") || ext == QLatin1String("jpe")
        || ext == QLatin1String("jfif");
}

bool IsGifName(const QString &path)
{
    return QFileInfo(path).suffix().toLower() == QLatin1String("gif");
}

// A picture made a one-frame GIF by the program's codec (its colours reduced).
QByteArray EncodeGif(const QImage &picture)
{
    TGIFPicture gif;
    gif.AppendFrame(picture);
    return gif.SaveToBytes();
}

QByteArray ReadWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw QxError(QStringLiteral("文件读取失败!\r\n") + path + "\r\n" + file.errorString());
    return file.readAll();
}

// Formats whose files hold an alpha channel; others get the picture over white.
bool KeepsAlpha(const QString &path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    return ext == QLatin1String("png") || ext == QLatin1String("tif") || ext == QLatin1String("tiff")
        || ext == QLatin1String("webp");
}

// Puts the rotated file in place; a picture rotated in place keeps its times.
void writeRotated(const QString &source, const QFileInfo &sourceInfo, const QString &out, const QByteArray &bytes)
{
    const QString folder = GetPathFolder(out);
    if (!folder.isEmpty() && !CheckFolderExists(folder))
        throw QxError(QStringLiteral("文件夹创建失败!\r\n") + folder);
    // Without an EXIF date a picture's shooting time is the earlier of its
    // creation and last-write times, and the new file's creation time is now,
    // so the last-write time takes the earlier of the two.
    TFileTimes times;
    if (out == source) {
        times.accessed = sourceInfo.lastRead();
        times.modified = sourceInfo.lastModified();
        if (sourceInfo.birthTime().isValid() && sourceInfo.birthTime() < times.modified)
            times.modified = sourceInfo.birthTime();
    }
    WriteFileAtomically(out, bytes, out == source ? &times : nullptr);
}

} // namespace

void RotatePictureFile(const QString &source, bool rotateThumbnail, const QString &target, double angle,
                       const QColor &background)
{
    const QString out = target.isEmpty() ? source : target;
    const QFileInfo sourceInfo(source); // its times before it is read

    // Rotating keeps one image; the others of an animation or a multi-page
    // file would be lost, so such files are left alone.
    const int count = GetPictureFrameCount(source);
    if (count > 1)
        throw QxError(QStringLiteral("文件中有%1幅图像，旋转后只能保存一幅，已取消旋转!\r\n").arg(count) + source);

    const QByteArray sourceBytes = ReadWholeFile(source);
    // A GIF turned by quarter turns keeps its palette and transparency exactly.
    const double turns = angle / 90.0;
    if (IsGifName(out) && sourceBytes.startsWith("GIF") && turns == std::trunc(turns) && std::abs(turns) < 1e9) {
        QByteArray bytes;
        try {
            bytes = RotateGifBytes(sourceBytes, int(std::fmod(turns, 4.0)), source);
        } catch (const GIFException &e) {
            throw QxError(QStringLiteral("文件不是合法的图像文件!") + e.message() + "\r\n" + source);
        }
        writeRotated(source, sourceInfo, out, bytes);
        return;
    }

    QImage picture;
    const float dpi = LoadPictureFrameImaging(source, picture, 0, true);
    ExifMetadata exif = ExifMetadata::fromJpeg(sourceBytes);

    QImage rotated = RotateImage(picture, angle, background);
    if (rotated.hasAlphaChannel() && !KeepsAlpha(out))
        rotated = FlattenOverWhite(rotated);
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
        bytes = IsGifName(out) ? EncodeGif(rotated) : ImagingEncode(rotated, out);
    } catch (const std::exception &e) {
        throw QxError(QStringLiteral("图片保存失败!") + ExceptionMessage(e) + "\r\n" + out);
    }
    if (IsJpegName(out) && !exif.isEmpty())
        bytes = exif.embedInJpeg(bytes);
    writeRotated(source, sourceInfo, out, bytes);
}


bool CopyThumbnailBitmap(const QImage *thumbnail, QImage *bitmap)
{
    if (!thumbnail || thumbnail->isNull() || thumbnail->width() <= 0 || thumbnail->height() <= 0)
        return false;
    if (bitmap)
        *bitmap = FlattenOverWhite(*thumbnail);
    return true;
}
