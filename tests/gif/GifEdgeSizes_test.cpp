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

const QList<QRgb> Colours = {qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};

// A pattern of the four colours that differs along both sides.
QByteArray Pattern(int width, int height)
{
    QByteArray pixels(qsizetype(width) * height, '\0');
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[qsizetype(y) * width + x] = char((x * 7 + y * 3 + x / 13 + y / 11) % 4);
    return pixels;
}

int AppendBytes(GifFileType *gif, const GifByteType *data, int count)
{
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(data), count);
    return count;
}

// The pixels as giflib writes them: one frame filling the screen.
QByteArray GiflibEncode(int width, int height, const QByteArray &pixels, bool interlaced)
{
    QByteArray bytes;
    int error = 0;
    GifFileType *gif = EGifOpen(&bytes, AppendBytes, &error);
    if (!gif)
        return {};
    GifColorType entries[4];
    for (int i = 0; i < 4; ++i)
        entries[i] = {GifByteType(qRed(Colours[i])), GifByteType(qGreen(Colours[i])), GifByteType(qBlue(Colours[i]))};
    ColorMapObject *map = GifMakeMapObject(4, entries);
    bool ok = EGifPutScreenDesc(gif, width, height, 2, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, width, height, interlaced, nullptr) == GIF_OK;
    // Interlaced data is written in pass order.
    static const int start[4] = {0, 4, 2, 1};
    static const int step[4] = {8, 8, 4, 2};
    const int passes = interlaced ? 4 : 1;
    for (int pass = 0; pass < passes && ok; ++pass)
        for (int y = interlaced ? start[pass] : 0; y < height && ok; y += interlaced ? step[pass] : 1)
            ok = EGifPutLine(gif, reinterpret_cast<GifPixelType *>(const_cast<char *>(pixels.constData())) +
                                      qsizetype(y) * width,
                             width) == GIF_OK;
    ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
    GifFreeMapObject(map);
    return ok ? bytes : QByteArray();
}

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
        const QByteArray pixels = Pattern(c.width, c.height);
        const QByteArray bytes = GiflibEncode(c.width, c.height, pixels, c.interlaced);
        ASSERT_FALSE(bytes.isEmpty());
        const OracleGif oracle = GiflibDecode(bytes);
        ASSERT_TRUE(oracle.ok);
        ASSERT_EQ(oracle.frames.size(), 1);
        ASSERT_EQ(oracle.frames[0].pixels, pixels);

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
        EXPECT_EQ(read.bitmap.colorTable().mid(0, 4), Colours);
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
