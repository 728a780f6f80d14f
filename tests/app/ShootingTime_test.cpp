/*
 * Checks the shooting-time helpers. ShootingTimeFromExif turns EXIF text into the shown form, and
 * EarlierFileTime picks the earlier of two time texts. GetShootingTime uses a JPEG's EXIF date, or
 * else the earlier of two file times read with GetFileTimeText, and gives an empty string for a
 * missing file or a folder. A rotation through RotatePictureFile must leave its result unchanged.
 */
#include "app/ShootingTime.h"

#include "common/FileUtils.h"
#include "compose/PictureRotate.h"
#include "platform/ExifJpegFixture.h"
#include "support/TempDir.h"

#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

namespace {

QImage picture()
{
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image;
}

// Opens the file read-write because setFileTime needs an open file; a failed ASSERT here only
// returns from this helper, not from the calling test.
void setLastWrite(const QString &path, const QDateTime &time)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
}

} // namespace

TEST(ShootingTime, ExifTextIsShownWithDashesInTheDate)
{
    struct Case {
        const char *exif;
        const char *shown;
    };
    // Text is trimmed, and colons become dashes only before the first space; with no space the
    // text is left as it is.
    const Case cases[] = {
        {"2019:05:01 10:20:30", "2019-05-01 10:20:30"},
        {"  2019:05:01 10:20:30 ", "2019-05-01 10:20:30"},
        {"2019:05:01", "2019:05:01"}, // no space: taken as it is
        {"2019:05:01 10:20:30 x:y", "2019-05-01 10:20:30 x:y"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ShootingTimeFromExif(QString::fromLatin1(c.exif)), QString::fromLatin1(c.shown)) << c.exif;
}

TEST(ShootingTime, EarlierFileTimeComparesTexts)
{
    const QString a = QStringLiteral("2001-02-03 04:05:06");
    const QString b = QStringLiteral("2001-02-03 04:05:08");
    // The texts are compared as strings, which orders them by time because every field has a fixed
    // width; an empty text loses to any other.
    EXPECT_EQ(EarlierFileTime(a, b), a);
    EXPECT_EQ(EarlierFileTime(b, a), a);
    EXPECT_EQ(EarlierFileTime(a, a), a);
    EXPECT_EQ(EarlierFileTime(QString(), b), b);
    EXPECT_EQ(EarlierFileTime(a, QString()), a);
}

TEST(ShootingTime, FromTheExifDateOfAJpeg)
{
    TempDir dir;
    const QString path = dir.write("a.jpg", JpegWithExif(picture(), "2018:03:04 05:06:07", 0, QImage()));
    EXPECT_EQ(GetShootingTime(path), QStringLiteral("2018-03-04 05:06:07"));
}

TEST(ShootingTime, WithoutExifTheEarlierOfCreationAndLastWrite)
{
    TempDir dir;
    const QString path = dir.write("b.jpg", EncodeJpeg(picture()));
    // A last-write time long before the file was made is the earlier one.
    const QDateTime old(QDate(2003, 7, 8), QTime(9, 10, 12));
    // A last-write time in 2003 is earlier than the creation time of a file just made, so it is
    // the one returned.
    setLastWrite(path, old);
    EXPECT_EQ(GetShootingTime(path), QStringLiteral("2003-07-08 09:10:12"));
    const QString format = QString::fromLatin1(FileTimeTextFormat);
    EXPECT_EQ(GetShootingTime(path),
              EarlierFileTime(GetFileTimeText(path, 0, format), GetFileTimeText(path, 1, format)));
}

TEST(ShootingTime, MissingFileGivesNothing)
{
    TempDir dir;
    EXPECT_EQ(GetShootingTime(dir.file("none.jpg")), QString());
    EXPECT_EQ(GetShootingTime(dir.path()), QString());
}

TEST(ShootingTime, ARotationKeepsIt)
{
    TempDir dir;
    const QString path = dir.file("a.png");
    ASSERT_TRUE(picture().save(path));
    setLastWrite(path, QDateTime(QDate(2011, 2, 3), QTime(4, 5, 6)));
    const QString before = GetShootingTime(path);
    // Must not be empty, or the comparison after rotating would pass without checking anything.
    ASSERT_FALSE(before.isEmpty());
    // Rotating rewrites the file, so the shooting time must survive a new write.
    RotatePictureFile(path, true, QString(), 90, Qt::white);
    EXPECT_EQ(GetShootingTime(path), before);
}

