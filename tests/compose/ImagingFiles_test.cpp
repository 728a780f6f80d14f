/*
 * Checks the picture-file helpers against GIF clips built in a temporary folder. Frame counts and
 * per-frame sizes come from the file's content, whatever its extension, and the fallback loader
 * decodes a chosen frame into a 24-bit image. Broken or empty clips must raise errors whose text
 * starts with a fixed message and ends with the path. An index past the last frame gives an empty
 * size or an error naming the count. A picture over the pixel budget is refused and leaves the
 * target image null.
 */
#include "compose/ImagingFiles.h"

#include "compose/Pictures.h"
#include "gif/GifPicture.h"
#include "support/GiantGif.h"
#include "support/ErrorOf.h"
#include "support/ClipFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// Builds a test image of diagonal colour bands: pixel (x, y) gets band c = (x + 2y) mod colours,
// so with 5 colours the pixel (3, 1) is band 0. The channel formulas stay within 0..255 while
// colours is at most 13. The red channel differs for every band, so frames with different band
// counts compare unequal.
QImage Stripes(int width, int height, int colours)
{
    // This is the same format the fallback loader returns, so comparing a loaded frame with this
    // image compares like with like.
    QImage image(width, height, QImage::Format_BGR888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int c = (x + 2 * y) % colours;
            image.setPixelColor(x, y, QColor(c * 20, 200 - c * 9, 17 * c % 256));
        }
    return image;
}

} // namespace

TEST(ImagingFiles, GifHeadersComeFromTheGifReader)
{
    TempDir dir;
    const QString clip = WriteClipFile(dir, "clip.gif", {Stripes(40, 30, 5), Stripes(12, 7, 6), Stripes(40, 30, 7)});
    EXPECT_EQ(GetPictureFrameCount(clip), 3);
    EXPECT_EQ(GetPictureSize(clip, 0), QSize(40, 30));
    EXPECT_EQ(GetPictureSize(clip, 1), QSize(12, 7)); // the frame's own size, not the screen's
    // Index 3 is one past the last of the three frames; the size query answers with an empty size
    // instead of raising, unlike the frame loader.
    EXPECT_EQ(GetPictureSize(clip, 3), QSize(0, 0));

    // The content decides, not the name.
    QFile::copy(clip, dir.file("clip.png"));
    EXPECT_EQ(ReadImagingHeader(dir.file("clip.png")).format, "gif");
    EXPECT_EQ(GetPictureFrameCount(dir.file("clip.png")), 3);
}

TEST(ImagingFiles, AClipWithoutImagesIsNotAPicture)
{
    TempDir dir;
    // A clip with a header and no image data: the frame count must raise, while the size query
    // quietly gives an empty size.
    QByteArray empty("GIF89a\x02\x00\x02\x00\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF\x21\xFE\x00\x3B", 23);
    const QString path = dir.write("empty.gif", empty);
    EXPECT_EQ(ErrorOf([&] { GetPictureFrameCount(path); }), QStringLiteral("文件不是合法的图像文件!\r\n") + path);
    EXPECT_EQ(GetPictureSize(path), QSize(0, 0));

    // Only the first 13 bytes are kept, so reading stops mid-file and the reader's own message is
    // appended to the fixed text.
    const QString header = dir.write("header.gif", empty.left(13));
    EXPECT_EQ(ErrorOf([&] { GetPictureFrameCount(header); }),
              QStringLiteral("文件不是合法的图像文件!Invalid or damaged GIF file\r\n") + header);
}

TEST(ImagingFiles, TheFallbackLoaderReadsAnyFrameOfAGif)
{
    TempDir dir;
    // The last frame has one fully transparent pixel, so the loader's flattening can be checked
    // against an opaque neighbour.
    QImage transparent = Stripes(10, 6, 4).convertToFormat(QImage::Format_ARGB32);
    transparent.setPixel(2, 3, qRgba(0, 0, 0, 0));
    const QList<QImage> frames{Stripes(10, 6, 3), Stripes(10, 6, 9), transparent};
    const QString clip = WriteClipFile(dir, "clip.gif", frames);
    // Only the two opaque frames are compared whole; the third has a pixel that changes on
    // loading.
    for (int i = 0; i < 2; ++i) {
        QImage bitmap;
        EXPECT_FLOAT_EQ(LoadPictureFrameImaging(clip, bitmap, i), 96.0f);
        EXPECT_EQ(bitmap, frames[i]) << i;
    }
    QImage last;
    LoadPictureFrameImaging(clip, last, 2);
    ASSERT_EQ(last.format(), QImage::Format_BGR888);
    EXPECT_EQ(last.pixel(2, 3), qRgb(255, 255, 255)); // transparent over white
    EXPECT_EQ(last.pixel(3, 3), transparent.pixel(3, 3));
    // Index 3 equals the frame count, so the error names 3 as the bound.
    EXPECT_EQ(ErrorOf([&] { LoadPictureFrameImaging(clip, last, 3); }),
              QStringLiteral("图片序号不能大于或等于3\r\n") + clip);

    // Damaged image data is reported with the reader's message.
    QFile file(clip);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // The searched pattern is ten bytes long, so adding 10 points at the byte right after it in
    // the first frame, which is overwritten next.
    const qsizetype data = bytes.indexOf(QByteArray("\x2C\x00\x00\x00\x00\x0A\x00\x06\x00\x00", 10)) + 10;
    bytes[data] = char(12); // code size outside 2..9
    file.seek(0);
    file.write(bytes);
    file.close();
    EXPECT_EQ(ErrorOf([&] { LoadPictureFrameImaging(clip, last, 0); }),
              QStringLiteral("文件不是合法的图像文件!Invalid or damaged GIF file\r\n") + clip);
}

TEST(ImagingFiles, WideAndTallGifsLoadAndOneOverThePixelBudgetIsTooLarge)
{
    TempDir dir;
    // In each size one side far exceeds the other, and 65535 is the largest value a GIF size field
    // can hold; all three must still load without error.
    for (const QSize size : {QSize(17000, 3), QSize(3, 17000), QSize(65535, 1)}) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        const QImage stripes = Stripes(size.width(), size.height(), 4);
        TGIFPicture gif;
        // Indexed8, because a GIF frame stores palette indexes; the four bands fit easily.
        gif.AppendFrame(stripes.convertToFormat(QImage::Format_Indexed8));
        const QString path = dir.file("edge.gif");
        gif.SaveToFile(path);
        EXPECT_EQ(GetPictureSize(path), size);
        QImage bitmap;
        EXPECT_EQ(ErrorOf([&] { LoadPictureFrameImaging(path, bitmap, 0); }), "(no error)");
        EXPECT_EQ(bitmap, stripes);
        QImage loaded;
        EXPECT_EQ(ErrorOf([&] { LoadPictureFile(path, loaded); }), "(no error)");
        EXPECT_EQ(loaded.convertToFormat(QImage::Format_BGR888), stripes);
    }

    // 65535 × 65535 is over four billion pixels, beyond the budget, so the error text carries both
    // sides.
    const QString bomb = dir.write("bomb.gif", GiantGifBytes(65535, 65535));
    QImage bitmap;
    const QString error = ErrorOf([&] { LoadPictureFrameImaging(bomb, bitmap, 0); });
    EXPECT_TRUE(error.contains(QStringLiteral("图像过大(65535×65535像素)"))) << error.toStdString();
    EXPECT_TRUE(bitmap.isNull());
}
