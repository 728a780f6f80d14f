/*
 * Tests ExifMetadata against JPEGs whose EXIF blocks are built with libexif by the fixture. The
 * reader must return the date-time, orientation and thumbnail, and pictures without EXIF must give
 * an empty result that embeds as no change. An edited block re-embedded into another JPEG must
 * leave exactly one EXIF segment, and ReplaceJpegExifSegment must leave other segments and
 * non-JPEG bytes alone. Where ImageMagick's identify is installed, it reads the re-embedded block
 * as a second, independent reader.
 */
#include "platform/ExifMetadata.h"

#include "platform/ExifJpegFixture.h"
#include "support/TempDir.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

QImage Picture(int width, int height)
{
    // Each pixel's colour follows its position, giving a gradient that decodes to a picture of the
    // requested size.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, 90));
    return image;
}

TEST(ExifMetadata, ReadsDateTimeOrientationAndThumbnail)
{
    // An orientation of 6 and a 120 × 90 thumbnail are written so each can be read back with a
    // value other than a default.
    const QByteArray jpeg = JpegWithExif(Picture(320, 240), "2019:05:01 10:20:30", 6, Picture(120, 90));
    const ExifMetadata exif = ExifMetadata::fromJpeg(jpeg);
    ASSERT_FALSE(exif.isEmpty());
    EXPECT_EQ(exif.dateTime(), QStringLiteral("2019:05:01 10:20:30"));
    EXPECT_EQ(exif.orientation(), 6);
    EXPECT_EQ(exif.thumbnailImage().size(), QSize(120, 90));
}

TEST(ExifMetadata, PicturesWithoutExifAreEmpty)
{
    // The three inputs are a JPEG with no APP1 segment, text that is no picture, and empty bytes.
    // For each, every accessor gives its empty value and embedInJpeg returns the input unchanged.
    for (const QByteArray &bytes : {EncodeJpeg(Picture(16, 16)), QByteArray("not a picture at all"), QByteArray()}) {
        const ExifMetadata exif = ExifMetadata::fromJpeg(bytes);
        EXPECT_TRUE(exif.isEmpty());
        EXPECT_TRUE(exif.dateTime().isEmpty());
        EXPECT_EQ(exif.orientation(), 0);
        EXPECT_TRUE(exif.thumbnail().isEmpty());
        // Embedding nothing leaves the bytes alone.
        EXPECT_EQ(exif.embedInJpeg(bytes), bytes);
    }
}

TEST(ExifMetadata, RebuiltBlockReplacesTheOldOne)
{
    const QByteArray jpeg = JpegWithExif(Picture(320, 240), "2020:01:02 03:04:05", 8, Picture(120, 90));
    ExifMetadata exif = ExifMetadata::fromJpeg(jpeg);
    // The expected 160 × 213 shows that 160 sets the width, with the height scaled from 400 · 160
    // / 300 = 213.3 down to 213.
    exif.rebuildThumbnail(Picture(300, 400), 160);
    exif.setOrientation(1);

    // The block is embedded into a new JPEG with no EXIF, not the one it came from, yet the output
    // must still carry exactly one EXIF segment and decode at full size.
    const QByteArray saved = exif.embedInJpeg(EncodeJpeg(Picture(300, 400)));
    EXPECT_EQ(CountExifSegments(saved), 1);
    EXPECT_EQ(QImage::fromData(saved).size(), QSize(300, 400));

    const ExifMetadata again = ExifMetadata::fromJpeg(saved);
    EXPECT_EQ(again.dateTime(), QStringLiteral("2020:01:02 03:04:05"));
    EXPECT_EQ(again.orientation(), 1);
    EXPECT_EQ(again.thumbnailImage().size(), QSize(160, 213));

    // An independent reader sees the same block.
    const QString identify = QStandardPaths::findExecutable(QStringLiteral("identify"));
    // Without identify, the test ends here and still passes.
    if (identify.isEmpty())
        return;
    TempDir dir;
    QProcess process;
    process.start(identify, {QStringLiteral("-format"), QStringLiteral("%[EXIF:Orientation]|%[EXIF:DateTime]"),
                             dir.write(QStringLiteral("a.jpg"), saved)});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
              QStringLiteral("1|2020:01:02 03:04:05"));
}

TEST(ExifMetadata, OrientationIsAddedWhenMissing)
{
    // A block with a date-time only gets an orientation entry.
    QByteArray jpeg = JpegWithExif(Picture(40, 30), "2021:06:07 08:09:10", 0, QImage());
    ExifMetadata exif = ExifMetadata::fromJpeg(jpeg);
    ASSERT_EQ(exif.orientation(), 0);
    exif.setOrientation(1);
    EXPECT_EQ(ExifMetadata::fromJpeg(exif.embedInJpeg(jpeg)).orientation(), 1);
    EXPECT_TRUE(exif.thumbnail().isEmpty());
}

TEST(ExifMetadata, AThumbnailTooLargeForTheSegmentIsLeftOut)
{
    const QByteArray jpeg = JpegWithExif(Picture(40, 30), "2022:02:03 04:05:06", 1, Picture(16, 12));
    ExifMetadata exif = ExifMetadata::fromJpeg(jpeg);
    // The APP1 length field holds 16 bits, so a 70000-byte thumbnail cannot fit. The saved block
    // drops the thumbnail but keeps the date-time.
    exif.setThumbnail(QByteArray(70000, 'x'));
    const ExifMetadata saved = ExifMetadata::fromJpeg(exif.embedInJpeg(jpeg));
    EXPECT_EQ(saved.dateTime(), QStringLiteral("2022:02:03 04:05:06"));
    EXPECT_TRUE(saved.thumbnail().isEmpty());
    EXPECT_EQ(exif.thumbnail().size(), 70000); // the block itself keeps it
}

TEST(ExifMetadata, SegmentReplacementKeepsOtherSegments)
{
    const QByteArray plain = EncodeJpeg(Picture(24, 24));
    // A minimal block is inserted into a JPEG that had none; the result must decode unchanged in
    // size.
    const QByteArray withExif = ReplaceJpegExifSegment(plain, QByteArray("Exif\0\0MM\0*\0\0\0\x08\0\0", 16));
    EXPECT_EQ(CountExifSegments(withExif), 1);
    EXPECT_EQ(QImage::fromData(withExif).size(), QSize(24, 24));
    // Removing it again gives the original bytes back.
    EXPECT_EQ(ReplaceJpegExifSegment(withExif, QByteArray()), plain);
    // Bytes that are not a JPEG are left alone.
    EXPECT_EQ(ReplaceJpegExifSegment(QByteArray("GIF89a..."), QByteArray("Exif\0\0", 6)), QByteArray("GIF89a..."));
}

} // namespace
