/*
 * Tests LoadGifFrame on a three-frame GIF made by ImageMagick, skipping when it cannot be made:
 * each frame comes out as an 8 × 6 BGR888 bitmap of its colour, and negative or too-large indices,
 * a file without a GIF signature and a missing file raise the expected messages.
 */
#include "compose/GifFrame.h"

#include "support/ErrorOf.h"
#include "support/TempDir.h"
#include "support/ToolRun.h"


#include <gtest/gtest.h>

namespace {

// A 3-frame animation by ImageMagick: red, green, blue squares of 8 x 6.
QString MakeClip(const TempDir &dir)
{
    const QString path = dir.file("clip.gif");
    // An empty path tells the tests to skip.
    return RunConvert({"-size", "8x6", "xc:red", "xc:lime", "xc:blue", "-delay", "5", path}) ? path : QString();
}

} // namespace

TEST(GifFrame, LoadsEachFrameThroughTheCodec)
{
    TempDir dir;
    const QString path = MakeClip(dir);
    if (path.isEmpty())
        GTEST_SKIP() << "ImageMagick is not installed";
    const QRgb expected[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    for (int i = 0; i < 3; ++i) {
        QImage bitmap;
        LoadGifFrame(path, bitmap, i);
        EXPECT_EQ(bitmap.format(), QImage::Format_BGR888);
        EXPECT_EQ(bitmap.size(), QSize(8, 6));
        // (4, 3) is the middle of the 8 × 6 frame.
        EXPECT_EQ(bitmap.pixel(4, 3), expected[i]) << i;
    }
}

TEST(GifFrame, IndexErrorsAndBadFiles)
{
    TempDir dir;
    const QString path = MakeClip(dir);
    if (path.isEmpty())
        GTEST_SKIP() << "ImageMagick is not installed";
    QImage bitmap;
    EXPECT_EQ(ErrorOf([&] { LoadGifFrame(path, bitmap, -1); }), "gif文件中图片序号不能小于0\r\n" + path);
    // Index 3 equals the frame count, so it is out of range.
    EXPECT_EQ(ErrorOf([&] { LoadGifFrame(path, bitmap, 3); }), "gif文件中图片序号不能大于或等于3\r\n" + path);
    const QString bad = dir.write("bad.gif", "not a gif at all");
    EXPECT_EQ(ErrorOf([&] { LoadGifFrame(bad, bitmap, 0); }), "Invalid GIF signature");
    EXPECT_EQ(ErrorOf([&] { LoadGifFrame(dir.file("none.gif"), bitmap, 0); }), "文件不存在!" + dir.file("none.gif"));
}
