// GIFs as wide or as tall as the format allows, read by both of the
// program's GIF readers and compared with giflib; a picture over the pixel
// budget is refused before anything is allocated for it.

#include "GifFixtures.h"
#include "GiflibOracle.h"

#include "gif/GifFilterReader.h"
#include "gif/GifPicture.h"
#include "support/ErrorOf.h"
#include "support/GiantGif.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <atomic>

namespace {

struct FilterRead {
    bool failed = true;
    int count = 0;
    QImage bitmap;
};

FilterRead ReadThroughFilter(const QByteArray &bytes)
{
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    std::atomic<bool> cancel{false};
    TIOParamsVals params;
    params.KeepPalette = true;
    params.SetImageIndex(0);
    FilterRead read;
    QImage mask;
    ReadGifStream(device, read.bitmap, read.count, true, mask, false, TClipProgress{{}, &cancel}, params);
    read.failed = cancel;
    return read;
}

// The indices of an 8-bit bitmap, rows top to bottom.
QByteArray Indices(const QImage &bitmap)
{
    QByteArray out;
    for (int y = 0; y < bitmap.height(); ++y)
        out.append(reinterpret_cast<const char *>(bitmap.constScanLine(y)), bitmap.width());
    return out;
}

} // namespace

TEST(GifEdgeSizes, WideAndTallFramesDecodeAsGiflibDecodesThem)
{
    const struct {
        int width, height;
        bool interlaced;
    } cases[] = {{16385, 1, false}, {17000, 3, false}, {1, 20000, false}, {65535, 1, false}, {3, 17000, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << (c.interlaced ? " interlaced" : ""));
        OracleFrame image;
        image.width = c.width;
        image.height = c.height;
        image.interlaced = c.interlaced;
        image.pixels = OraclePattern(c.width, c.height);
        const QByteArray bytes = GiflibEncode(c.width, c.height, {image});
        ASSERT_FALSE(bytes.isEmpty());
        const OracleGif oracle = GiflibDecode(bytes);
        ASSERT_TRUE(oracle.ok);
        ASSERT_EQ(oracle.frames.size(), 1);
        ASSERT_EQ(oracle.frames[0].pixels, image.pixels);

        TGIFPicture picture;
        EXPECT_EQ(ErrorOf([&] { picture.LoadFromBytes(bytes); }), "(no error)");
        ASSERT_EQ(picture.FrameList().FrameTotal(), 1);
        TGIFSubImage *frame = picture.FrameList().FrameAt(0);
        EXPECT_EQ(frame->Width(), c.width);
        EXPECT_EQ(frame->Height(), c.height);
        EXPECT_TRUE(QByteArray(reinterpret_cast<const char *>(frame->PixelData()), frame->PixelDataSize()) ==
                    oracle.frames[0].pixels);
        EXPECT_EQ(frame->RenderedBitmap().size(), QSize(c.width, c.height));

        const FilterRead read = ReadThroughFilter(bytes);
        EXPECT_FALSE(read.failed);
        EXPECT_EQ(read.count, 1);
        ASSERT_EQ(read.bitmap.format(), QImage::Format_Indexed8);
        EXPECT_EQ(read.bitmap.size(), QSize(c.width, c.height));
        EXPECT_TRUE(Indices(read.bitmap) == oracle.frames[0].pixels);
        EXPECT_EQ(read.bitmap.colorTable().mid(0, 4), OracleColours);
    }
}

TEST(GifEdgeSizes, APictureOverThePixelBudgetIsRefusedAsTooLarge)
{
    // 65535 × 65535 pixels declared by 66 KB of data.
    const QByteArray bomb = GiantGifBytes(65535, 65535);
    TGIFPicture picture;
    EXPECT_EQ(ErrorOf([&] { picture.LoadFromBytes(bomb); }), "Image is too large");
    EXPECT_TRUE(picture.GetEmpty());
    // The imaging layer's reader refuses it before decoding (its callers
    // name the size from the header).
    const FilterRead read = ReadThroughFilter(bomb);
    EXPECT_TRUE(read.failed);
    EXPECT_TRUE(read.bitmap.isNull());
}
