/*
 * Finds a picture's shooting time from the EXIF date-time in the file's first bytes, reformatted.
 * Without one, it takes the earlier of the file's creation and last-write times as text.
 */
#include "app/ShootingTime.h"

#include "common/FileUtils.h"
#include "platform/ExifMetadata.h"
#include "platform/RegularFile.h"
#include "platform/Text.h"

#include <QFile>
#include <QFileInfo>

namespace {

// The EXIF segment comes right after the start of a JPEG and is at most 64 KB;
// the rest of the file is never needed for it.
constexpr qint64 kExifSearchBytes = 256 * 1024;

QString ExifDateTime(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Only the first 256 KB are read. A file that cannot be opened gives an empty text, which
    // sends GetShootingTime on to the file times.
    return ExifMetadata::fromJpeg(file.read(kExifSearchBytes)).dateTime();
}

} // namespace

QString ShootingTimeFromExif(const QString &exifDateTime)
{
    QString text = TrimBlanks(exifDateTime);
    const int space = text.indexOf(QLatin1Char(' '));
    if (space >= 0) {
        // "2019:05:01 10:20:30" becomes "2019-05-01 10:20:30", and the time part keeps its colons.
        QString date = text.left(space);
        date.replace(QLatin1Char(':'), QLatin1Char('-'));
        text = date + text.mid(space);
    }
    return text;
}

QString EarlierFileTime(const QString &created, const QString &lastWritten)
{
    if (created.isEmpty())
        return lastWritten;
    if (lastWritten.isEmpty())
        return created;
    // With a year-first format such as the one GetShootingTime passes, comparing the texts picks
    // the earlier time.
    return lastWritten < created ? lastWritten : created;
}

QString GetShootingTime(const QString &fileName)
{
    if (!IsRegularFile(fileName))
        return {};
    const QString exif = ShootingTimeFromExif(ExifDateTime(fileName));
    if (!exif.isEmpty())
        return exif;
    const QString format = QString::fromLatin1(FileTimeTextFormat);
    return EarlierFileTime(GetFileTimeText(fileName, 0, format), GetFileTimeText(fileName, 1, format));
}
