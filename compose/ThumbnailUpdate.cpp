#include "compose/ThumbnailUpdate.h"

#include "compose/PictureRotate.h"
#include "platform/Error.h"
#include "platform/ExifMetadata.h"
#include "platform/RegularFile.h"

#include <QFile>

bool UpdateExifThumbnail(const QString &path)
{
    qint64 size = 0;
    if (!IsRegularFile(path, size))
        throw QxError(QStringLiteral("文件不存在!") + path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw QxError(QStringLiteral("文件读取失败!\r\n") + path + "\r\n" + file.errorString());
    const ExifMetadata exif = ExifMetadata::fromJpeg(file.readAll());
    const QImage thumbnail = exif.isEmpty() ? QImage() : exif.thumbnailImage();
    if (!CopyThumbnailBitmap(&thumbnail, nullptr))
        return false;
    // A turn by 0 degrees is the rotation's own rewrite: the picture as it
    // is, its thumbnail rebuilt and its orientation reset.
    RotatePictureFile(path, true, QString(), 0);
    return true;
}
