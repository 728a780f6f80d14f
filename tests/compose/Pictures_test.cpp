/*
 * Checks the picture loaders against files written at test time, either by Qt or by ImageMagick
 * `convert`, and skips a test when `convert` or a needed Qt plugin is missing. Single-frame tests
 * cover pixel formats flattened to 24-bit BGR over white, a CMYK JPEG, resolution stamping and the
 * ignored EXIF orientation. The `MultiImageFiles` fixture builds a three-page TIFF and a
 * three-frame GIF, used for frame counts, sizes, random-order frame reads and index errors. Error
 * cases compare the exact message text, which ends in CRLF and the file path. A final pair checks
 * that `LoadPictureToFit` and `LoadPictureFile` give the same fitted result.
 */
#include "compose/Pictures.h"

#include "compose/PictureFit.h"
#include "platform/Error.h"
#include "platform/ExifJpegFixture.h"
#include "platform/PictureReader.h"
#include "support/ErrorOf.h"
#include "support/TempDir.h"
#include "support/ToolRun.h"

#include <QColor>
#include <QImage>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

// Compares only the red, green and blue channels, each within `tolerance`, so alpha is ignored. A
// failure prints the pixel's coordinates.
void ExpectColour(const QImage &image, int x, int y, QColor expected, int tolerance = 0)
{
    const QColor c = image.pixelColor(x, y);
    EXPECT_LE(std::abs(c.red() - expected.red()), tolerance) << x << "," << y;
    EXPECT_LE(std::abs(c.green() - expected.green()), tolerance) << x << "," << y;
    EXPECT_LE(std::abs(c.blue() - expected.blue()), tolerance) << x << "," << y;
}

// One in-code picture per pixel format the loaders must flatten to 24 bits.
struct FormatCase {
    const char *name;
    std::function<QImage()> make;
    QColor left, right; // expected at (0,0) and at (width-1,0)
};

// Columns 0–3 take `left` and columns 4–7 take `right`, so (0,0) samples one half and (7,0) or
// (7,3) samples the other.
QImage TwoColours(QImage::Format format, QColor left, QColor right)
{
    QImage image(8, 4, format);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixelColor(x, y, x < 4 ? left : right);
    return image;
}

TEST(Pictures, LoadsEveryPixelFormatAs24BitOverWhite)
{
    // The alpha case expects compositing over white: fully transparent red becomes white, and blue
    // at alpha 128 gives 255*(127/255)=127 in red and green with 255 in blue. The tolerance of 1
    // covers rounding.
    const FormatCase cases[] = {
        {"png with alpha",
         [] { return TwoColours(QImage::Format_ARGB32, QColor(255, 0, 0, 0), QColor(0, 0, 255, 128)); },
         QColor(255, 255, 255), QColor(127, 127, 255)},
        {"16-bit png",
         [] { return TwoColours(QImage::Format_RGBX64, QColor(10, 20, 30), QColor(250, 128, 0)); },
         QColor(10, 20, 30), QColor(250, 128, 0)},
        {"grey png",
         [] { return TwoColours(QImage::Format_Grayscale8, QColor(40, 40, 40), QColor(200, 200, 200)); },
         QColor(40, 40, 40), QColor(200, 200, 200)},
        {"palette png",
         [] {
             QImage image(8, 4, QImage::Format_Indexed8);
             image.setColorTable({qRgb(12, 34, 56), qRgb(200, 100, 0)});
             for (int y = 0; y < 4; ++y)
                 for (int x = 0; x < 8; ++x)
                     image.setPixel(x, y, x < 4 ? 0 : 1);
             return image;
         },
         QColor(12, 34, 56), QColor(200, 100, 0)},
    };
    TempDir dir;
    for (const FormatCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case writes to the same path, and each save overwrites the picture from the
        // previous case.
        const QString path = dir.file(QStringLiteral("p.png"));
        ASSERT_TRUE(c.make().save(path));
        QImage bitmap;
        LoadPictureFile(path, bitmap);
        ASSERT_EQ(bitmap.format(), QImage::Format_BGR888);
        ASSERT_EQ(bitmap.size(), QSize(8, 4));
        ExpectColour(bitmap, 0, 0, c.left, 1);
        ExpectColour(bitmap, 7, 0, c.right, 1);
    }
}

TEST(Pictures, LoadsCmykJpeg)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("cmyk.jpg"));
    // `RunConvert` returning false is taken to mean the tool is absent, so the test skips rather
    // than fails. A tolerance of 6 allows for the CMYK round trip and JPEG loss at quality 98.
    if (!RunConvert({QStringLiteral("-size"), QStringLiteral("40x30"), QStringLiteral("xc:rgb(200,60,20)"),
                  QStringLiteral("-colorspace"), QStringLiteral("CMYK"), QStringLiteral("-quality"),
                  QStringLiteral("98"), path}))
        GTEST_SKIP() << "ImageMagick convert is not installed";
    QImage bitmap;
    float dpi = 0;
    LoadPictureFrameGdip(path, bitmap, dpi, 0);
    ASSERT_EQ(bitmap.size(), QSize(40, 30));
    ExpectColour(bitmap, 20, 15, QColor(200, 60, 20), 6);
}

class MultiImageFiles : public ::testing::Test {
protected:
    // A `GTEST_SKIP` inside `SetUp` also skips the test body. Only the TIFF build decides the
    // skip, because the GIF command's result is not checked.
    void SetUp() override
    {
        tiff = dir.file(QStringLiteral("pages.tif"));
        gif = dir.file(QStringLiteral("anim.gif"));
        // Three pages of different sizes and colours.
        if (!RunConvert({QStringLiteral("-size"), QStringLiteral("30x20"), QStringLiteral("xc:red"),
                      QStringLiteral("-size"), QStringLiteral("50x40"), QStringLiteral("xc:lime"),
                      QStringLiteral("-size"), QStringLiteral("70x60"), QStringLiteral("xc:blue"), tiff}))
            GTEST_SKIP() << "ImageMagick convert is not installed";
        RunConvert({QStringLiteral("-delay"), QStringLiteral("10"), QStringLiteral("-size"), QStringLiteral("20x10"),
                 QStringLiteral("xc:red"), QStringLiteral("xc:lime"), QStringLiteral("xc:blue"), gif});
    }
    TempDir dir;
    QString tiff, gif;
};

TEST_F(MultiImageFiles, CountsAndSizesImages)
{
    EXPECT_EQ(GetPictureFrameCount(tiff), 3);
    EXPECT_EQ(GetPictureFrameCount(gif), 3);
    EXPECT_EQ(GetPictureSize(tiff, 0), QSize(30, 20));
    EXPECT_EQ(GetPictureSize(tiff, 1), QSize(50, 40));
    EXPECT_EQ(GetPictureSize(tiff, 2), QSize(70, 60));
    // An index past the last page gives a 0x0 size here, whereas loading that index raises an
    // error.
    EXPECT_EQ(GetPictureSize(tiff, 3), QSize(0, 0));
    EXPECT_EQ(GetPictureSize(gif, 2), QSize(20, 10));
}

TEST_F(MultiImageFiles, LoadsTheChosenPageWithEitherReader)
{
    QImage bitmap;
    float dpi = 0;
    LoadPictureFrameGdip(tiff, bitmap, dpi, 1);
    EXPECT_EQ(bitmap.size(), QSize(50, 40));
    ExpectColour(bitmap, 10, 10, QColor(0, 255, 0));

    LoadPictureFrameImaging(tiff, bitmap, 2);
    EXPECT_EQ(bitmap.size(), QSize(70, 60));
    ExpectColour(bitmap, 10, 10, QColor(0, 0, 255));

    LoadPictureFrameGdip(gif, bitmap, dpi, 2);
    ExpectColour(bitmap, 5, 5, QColor(0, 0, 255));
    // Frame 1 is read after frame 2, so the GIF must be read again from an earlier point rather
    // than only moving forward.
    LoadPictureFrameGdip(gif, bitmap, dpi, 1); // backwards in a sequential format
    ExpectColour(bitmap, 5, 5, QColor(0, 255, 0));
}

TEST_F(MultiImageFiles, OneReaderGivesEveryFrameInAnyOrder)
{
    // A page reader that does not move on by itself after a read (TIFF)
    // must still give page 1 after page 0.
    struct Case {
        QString path;
        QList<QPair<QSize, QColor>> frames;
    };
    const Case cases[] = {
        {tiff, {{QSize(30, 20), Qt::red}, {QSize(50, 40), QColor(0, 255, 0)}, {QSize(70, 60), Qt::blue}}},
        {gif, {{QSize(20, 10), Qt::red}, {QSize(20, 10), QColor(0, 255, 0)}, {QSize(20, 10), Qt::blue}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        PictureReader reader(c.path);
        float dpi = 0;
        // The order covers forward reads, a repeated index and backward steps. Pixel (5,5) lies
        // inside every frame, the smallest being 20x10.
        for (const int index : {0, 1, 2, 2, 1, 0, 1}) {
            SCOPED_TRACE(index);
            const QImage frame = reader.readFrame(index, dpi);
            EXPECT_EQ(frame.size(), c.frames[index].first);
            ExpectColour(frame, 5, 5, c.frames[index].second);
        }
    }
}

TEST_F(MultiImageFiles, FrameIndexErrors)
{
    QImage bitmap;
    float dpi = 0;
    // `ErrorOf` returns the text of the error the call raised. The two readers use different
    // wording, and the upper bound in the message is the page count, 3.
    EXPECT_EQ(ErrorOf([&] { LoadPictureFrameGdip(tiff, bitmap, dpi, 3); }),
              QStringLiteral("文件中图片序号不能大于或等于3\r\n") + tiff);
    EXPECT_EQ(ErrorOf([&] { LoadPictureFrameGdip(tiff, bitmap, dpi, -1); }),
              QStringLiteral("文件中图片序号不能小于0\r\n") + tiff);
    EXPECT_EQ(ErrorOf([&] { LoadPictureFrameImaging(tiff, bitmap, 3); }),
              QStringLiteral("图片序号不能大于或等于3\r\n") + tiff);
    EXPECT_EQ(ErrorOf([&] { LoadPictureFrameImaging(tiff, bitmap, -1); }),
              QStringLiteral("图片序号不能小于0\r\n") + tiff);
}

TEST(Pictures, FilesThatAreNoPictures)
{
    TempDir dir;
    // A text file given a picture extension, so only its content marks it as not a picture.
    const QString text = dir.write(QStringLiteral("notes.jpg"), "just some text, not a picture\n");
    const QString missing = dir.file(QStringLiteral("missing.png"));
    QImage bitmap;
    const QString textError = ErrorOf([&] { LoadPictureFile(text, bitmap); });
    EXPECT_TRUE(textError.startsWith(QStringLiteral("文件不是合法的图像文件!"))) << textError.toStdString();
    EXPECT_TRUE(textError.endsWith(QStringLiteral("\r\n") + text)) << textError.toStdString();
    // The message must be longer than prefix plus CRLF plus path, so it also carries the decoder's
    // detail.
    EXPECT_GT(textError.size(), QStringLiteral("文件不是合法的图像文件!\r\n").size() + text.size()); // carries the detail
    // For a missing file the path follows the message directly, with no CRLF between them.
    EXPECT_EQ(ErrorOf([&] { LoadPictureFile(missing, bitmap); }), QStringLiteral("文件不存在!") + missing);
    EXPECT_EQ(ErrorOf([&] { GetPictureFrameCount(missing); }), QStringLiteral("文件不存在!") + missing);
    // `GetPictureSize` reports 0x0 rather than raising, both for a non-picture and for a missing
    // file.
    EXPECT_EQ(GetPictureSize(text), QSize(0, 0));
    EXPECT_EQ(GetPictureSize(missing), QSize(0, 0));
}

TEST(Pictures, FormatsOnlyTheImagingLayerReadsLoadThroughIt)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("picture.ppm"));
    ASSERT_TRUE(TwoColours(QImage::Format_RGB32, QColor(1, 2, 3), QColor(250, 240, 230)).save(path));
    // `PictureReader` rejects PPM with `EGdiplusException`, yet `LoadPictureFile` and
    // `GetPictureFrameCount` still succeed on the same file.
    EXPECT_THROW(PictureReader reader(path), EGdiplusException);
    QImage bitmap;
    LoadPictureFile(path, bitmap);
    EXPECT_EQ(bitmap.format(), QImage::Format_BGR888);
    ExpectColour(bitmap, 7, 3, QColor(250, 240, 230));
    EXPECT_EQ(GetPictureFrameCount(path), 1);
}

TEST(Pictures, SizeOfAFormatWhoseHeaderGivesNone)
{
    // The ICNS decoder reports no size before decoding.
    if (!QImageWriter::supportedImageFormats().contains("icns"))
        GTEST_SKIP() << "no ICNS plugin";
    TempDir dir;
    const QString path = dir.file(QStringLiteral("icon.icns"));
    ASSERT_TRUE(TwoColours(QImage::Format_RGB32, Qt::red, Qt::blue).scaled(32, 32).save(path, "icns"));
    QImage bitmap;
    LoadPictureFile(path, bitmap);
    ASSERT_FALSE(bitmap.isNull());
    // The size must equal the decoded bitmap's even though the header gives none.
    EXPECT_EQ(GetPictureSize(path), bitmap.size());
}

TEST(Pictures, IgnoresTheExifOrientation)
{
    // Pictures are used as stored; the orientation tag does not turn them.
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    TempDir dir;
    // EXIF orientation 6 means a quarter turn, which would swap the 40x20 sides if it were
    // applied.
    const QString path = dir.write(QStringLiteral("turned.jpg"), JpegWithExif(picture, "2017:01:01 00:00:00", 6, QImage()));
    QImage bitmap;
    LoadPictureFile(path, bitmap);
    EXPECT_EQ(bitmap.size(), QSize(40, 20));
    LoadPictureFrameImaging(path, bitmap, 0);
    EXPECT_EQ(bitmap.size(), QSize(40, 20));
    EXPECT_EQ(GetPictureSize(path), QSize(40, 20));
}

TEST(Pictures, StampsTheFileResolution)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("dpi.png"));
    QImage image = TwoColours(QImage::Format_RGB32, Qt::red, Qt::blue);
    // 300 / 0.0254 = 11811.02, stored as 11811 dots per metre.
    image.setDotsPerMeterX(11811); // 300 dpi
    image.setDotsPerMeterY(11811);
    ASSERT_TRUE(image.save(path));
    QImage bitmap;
    LoadPictureFile(path, bitmap);
    EXPECT_EQ(bitmap.dotsPerMeterX(), 11811);
    EXPECT_EQ(bitmap.dotsPerMeterY(), 11811);
}

// A picture loaded to be fitted: a colour JPEG stays in its 32-bit decode,
// whose colour bytes are the 24-bit picture's; whatever has alpha or another
// decode comes as LoadPictureFile gives it. Either way it carries the
// resolution and fits to the same frame.
TEST(Pictures, APictureLoadedToFitFitsToTheSameFrame)
{
    TempDir dir;
    // A gradient, with each channel masked to 0–255, so that the fitted results are compared over
    // varied pixels rather than a flat fill.
    QImage photo(123, 77, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb((x * 5) & 255, (y * 9) & 255, (x + y) & 255));
    photo.setDotsPerMeterX(11811);
    photo.setDotsPerMeterY(11811);
    const QString jpeg = dir.file("photo.jpg");
    ASSERT_TRUE(photo.save(jpeg, "JPEG", 90));
    const QString png = dir.file("alpha.png");
    ASSERT_TRUE(TwoColours(QImage::Format_ARGB32, QColor(255, 0, 0, 0), QColor(0, 0, 255, 128)).save(png));
    // The JPEG is expected to stay in `Format_RGB32`, while the PNG with alpha comes in as
    // `Format_BGR888`.
    for (const auto &[path, format] : {std::pair{jpeg, QImage::Format_RGB32}, std::pair{png, QImage::Format_BGR888}}) {
        SCOPED_TRACE(path.toStdString());
        QImage loaded, toFit;
        LoadPictureFile(path, loaded);
        LoadPictureToFit(path, toFit);
        EXPECT_EQ(toFit.format(), format);
        EXPECT_EQ(toFit.dotsPerMeterX(), loaded.dotsPerMeterX());
        // After conversion to BGR888, the picture loaded to fit must match the ordinary load pixel
        // for pixel.
        EXPECT_TRUE(toFit.convertToFormat(QImage::Format_BGR888) == loaded);
        FitBitmapToFrame(loaded, 100, 80);
        FitBitmapToFrame(toFit, 100, 80);
        EXPECT_TRUE(toFit == loaded);
    }
    // Confirms that Qt itself decodes this JPEG as `Format_RGB32`.
    EXPECT_EQ(QImage(jpeg).format(), QImage::Format_RGB32) << "the decode the loader keeps";
}

TEST(Pictures, SetBitmapDpiStoresPixelsPerMetre)
{
    struct Case {
        double dpi;
        int perMetre;
    };
    // 2000 dpi needs more than 16 bits: the whole value is kept.
    for (const Case c : {Case{96, 3780}, Case{72, 2835}, Case{300, 11811}, Case{2000, 78740}}) {
        QImage bitmap(4, 4, QImage::Format_BGR888);
        SetBitmapDpi(bitmap, c.dpi);
        EXPECT_EQ(bitmap.dotsPerMeterX(), c.perMetre) << c.dpi;
        EXPECT_EQ(bitmap.dotsPerMeterY(), c.perMetre) << c.dpi;
    }
}

} // namespace
