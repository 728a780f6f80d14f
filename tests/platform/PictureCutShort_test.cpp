// Telling a picture file cut short (still being copied) from a whole one, for
// the formats whose decoders show a cut file as a whole picture.

#include "platform/PictureCutShort.h"

#include "ExifJpegFixture.h"
#include "support/TempDir.h"
#include "support/ToolRun.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <functional>

namespace {

QImage testPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, (x * y) & 255));
    return image;
}

QByteArray encode(const QImage &image, const char *format, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(image)) << format;
    return bytes;
}

// A 6 × 3 BMP of 8 bits a pixel, run length coded: a run, literal pixels
// (padded to 16 bits), a move, and the end-of-bitmap code.
QByteArray rle8Bmp()
{
    QByteArray data("\x06\x01\x00\x00"             // row 0: six of colour 1, end of line
                    "\x00\x03\x01\x02\x03\x00"     // row 1: three literal pixels and a pad byte
                    "\x03\x02\x00\x00"             // ... three of colour 2, end of line
                    "\x00\x02\x02\x00"             // a move two to the right
                    "\x04\x03\x00\x01",            // four of colour 3, end of bitmap
                    22);
    const QByteArray palette("\x00\x00\x00\x00\x00\x00\xFF\x00\x00\xFF\x00\x00\xFF\x00\x00\x00", 16);
    QByteArray bmp(54, '\0');
    const auto put32 = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            bmp[at + i] = char(v >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, quint32(54 + palette.size() + data.size()));
    put32(10, quint32(54 + palette.size()));
    put32(14, 40);
    put32(18, 6);
    put32(22, 3);
    bmp[26] = 1;
    bmp[28] = 8;
    put32(30, 1); // run length coded, 8 bits
    put32(34, quint32(data.size()));
    put32(46, 4); // colours used
    return bmp + palette + data;
}

struct Whole {
    const char *name;
    QByteArray bytes;
    // Shorter than this the picture is cut; the bytes after it (an XBM's
    // ";" after the brace) hold no pixels.
    qsizetype wholeFrom;
};

Whole whole(const char *name, const QByteArray &bytes)
{
    return {name, bytes, bytes.size()};
}

std::vector<Whole> wholePictures()
{
    const QImage picture = testPicture(40, 30);
    const QByteArray xbm = encode(picture.convertToFormat(QImage::Format_Mono), "xbm");
    return {
        whole("baseline JPEG", EncodeJpeg(picture)),
        whole("progressive JPEG", encode(picture, "jpeg", true)),
        whole("JPEG with an EXIF thumbnail", JpegWithExif(picture, "2020:01:02 03:04:05", 1, testPicture(16, 12))),
        whole("24-bit BMP", encode(picture, "bmp")),
        whole("8-bit BMP", encode(picture.convertToFormat(QImage::Format_Indexed8), "bmp")),
        whole("run length coded BMP", rle8Bmp()),
        {"XBM", xbm, xbm.indexOf('}') + 1},
    };
}

TEST(PictureCutShort, AWholePictureIsWholeAndEveryCutOfItIsNot)
{
    for (const Whole &w : wholePictures()) {
        SCOPED_TRACE(w.name);
        ASSERT_FALSE(QImage::fromData(w.bytes).isNull());
        EXPECT_FALSE(IsPictureCutShort(w.bytes));
        // From the signature on (shorter, the decoders know no format).
        for (qsizetype n = 8; n < w.wholeFrom; ++n)
            ASSERT_TRUE(IsPictureCutShort(w.bytes.left(n))) << "cut to " << n << " of " << w.bytes.size();
        for (qsizetype n = w.wholeFrom; n < w.bytes.size(); ++n)
            ASSERT_FALSE(IsPictureCutShort(w.bytes.left(n))) << "cut to " << n << " of " << w.bytes.size();
    }
}

TEST(PictureCutShort, BytesAfterTheEndAreNoCut)
{
    for (const Whole &w : wholePictures()) {
        SCOPED_TRACE(w.name);
        EXPECT_FALSE(IsPictureCutShort(w.bytes + QByteArray("\0\0\xFF\xD8 junk after the end", 22)));
    }
}

TEST(PictureCutShort, AJpegCutAfterItsExifThumbnailIsCut)
{
    // The thumbnail inside the EXIF block ends with an end-of-image marker of
    // its own, long before the picture does.
    const QByteArray jpeg = JpegWithExif(testPicture(64, 48), "2020:01:02 03:04:05", 1, testPicture(16, 12));
    const qsizetype thumbnailEnd = jpeg.indexOf("\xFF\xD9") + 2;
    ASSERT_LT(thumbnailEnd, jpeg.size() / 2);
    EXPECT_TRUE(IsPictureCutShort(jpeg.left(thumbnailEnd)));
    EXPECT_TRUE(IsPictureCutShort(jpeg.left(thumbnailEnd + 20)));
    // Qt's decoder shows that cut as a whole picture.
    EXPECT_EQ(QImage::fromData(jpeg.left(jpeg.size() * 3 / 4), "jpeg").size(), QSize(64, 48));
}

TEST(PictureCutShort, AGifImageIsWholeOnceItsDataEnds)
{
    TempDir dir;
    const QString path = dir.file("two.gif");
    if (!RunConvert({"-size", "16x12", "xc:red", "plasma:fractal", "-comment", "two frames", "-loop", "0", path}))
        GTEST_SKIP() << "ImageMagick convert is not installed";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray gif = file.readAll();
    ASSERT_TRUE(gif.endsWith("\x00;"));
    // Without its trailer both images are whole.
    EXPECT_FALSE(IsPictureCutShort(gif, 0));
    EXPECT_FALSE(IsPictureCutShort(gif, 1));
    EXPECT_FALSE(IsPictureCutShort(gif.chopped(1), 1));
    // Without the last data terminator only the first is.
    EXPECT_FALSE(IsPictureCutShort(gif.chopped(2), 0));
    EXPECT_TRUE(IsPictureCutShort(gif.chopped(2), 1));
    // Every shorter cut leaves the second cut, and the first once it reaches
    // into its data; the first is whole from some length on.
    qsizetype firstWhole = -1;
    for (qsizetype n = 8; n < gif.size() - 1; ++n) {
        ASSERT_TRUE(IsPictureCutShort(gif.left(n), 1)) << n;
        if (!IsPictureCutShort(gif.left(n), 0) && firstWhole < 0)
            firstWhole = n;
        if (firstWhole >= 0) {
            ASSERT_FALSE(IsPictureCutShort(gif.left(n), 0)) << n;
        }
    }
    EXPECT_GT(firstWhole, 13 + 6);
    // An image the file does not have is for the decoders to report.
    EXPECT_FALSE(IsPictureCutShort(gif, 2));
}

TEST(PictureCutShort, FormatsWhoseDecodersRefuseACutAreLeftToThem)
{
    const QImage picture = testPicture(40, 30);
    for (const char *format : {"png", "tiff", "webp", "ppm"}) {
        SCOPED_TRACE(format);
        const QByteArray bytes = encode(picture, format);
        const QByteArray half = bytes.left(bytes.size() / 2);
        EXPECT_FALSE(IsPictureCutShort(half));
        EXPECT_TRUE(QImage::fromData(half, format).isNull());
    }
}

} // namespace
