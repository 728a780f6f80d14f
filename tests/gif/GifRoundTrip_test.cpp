// True-colour pictures made into frames, written as a file and decoded again
// by giflib: the indices and colours must be the ones the frames hold, and the
// frames must render as giflib's colours say.

#include "gif/GifPicture.h"

#include <QColor>
#include <QImage>

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

struct Memory {
    const QByteArray &bytes;
    qsizetype at = 0;
};

int ReadMemory(GifFileType *gif, GifByteType *out, int n)
{
    auto *memory = static_cast<Memory *>(gif->UserData);
    const int count = int(std::min<qsizetype>(n, memory->bytes.size() - memory->at));
    std::memcpy(out, memory->bytes.constData() + memory->at, size_t(count));
    memory->at += count;
    return count;
}

struct GifCloser {
    void operator()(GifFileType *gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

GifHandle Slurp(Memory &memory)
{
    int error = 0;
    GifHandle gif(DGifOpen(&memory, ReadMemory, &error));
    if (!gif || DGifSlurp(gif.get()) != GIF_OK)
        return nullptr;
    return gif;
}

QImage PhotoLike(int width, int height, int phase)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(int(127 + 120 * std::sin((x + phase) / 11.0)), y * 255 / (height - 1),
                                      int(127 + 120 * std::cos((x * y + phase) / 300.0))));
    return image;
}

TEST(GifRoundTrip, GiflibReadsTheIndicesAndColoursOfImportedFrames)
{
    TGIFPicture picture;
    picture.AppendFrame(PhotoLike(97, 61, 0));
    QImage withHole = PhotoLike(97, 61, 40).convertToFormat(QImage::Format_ARGB32);
    for (int y = 10; y < 20; ++y)
        for (int x = 30; x < 50; ++x)
            withHole.setPixel(x, y, qRgba(0, 0, 0, 0));
    picture.AppendFrame(withHole);
    const QByteArray bytes = picture.SaveToBytes();

    Memory memory{bytes};
    GifHandle gif = Slurp(memory);
    ASSERT_TRUE(gif) << "giflib refused the file";
    ASSERT_EQ(gif->ImageCount, 2);
    EXPECT_EQ(gif->SWidth, 97);
    EXPECT_EQ(gif->SHeight, 61);
    for (int i = 0; i < 2; ++i) {
        TGIFSubImage &frame = *picture.FrameList().FrameAt(i);
        const SavedImage &saved = gif->SavedImages[i];
        ASSERT_EQ(saved.ImageDesc.Width, 97);
        ASSERT_EQ(saved.ImageDesc.Height, 61);
        const ColorMapObject *map = saved.ImageDesc.ColorMap ? saved.ImageDesc.ColorMap : gif->SColorMap;
        ASSERT_NE(map, nullptr);
        const TGIFColorMap &table = frame.ActiveColorTable();
        ASSERT_GE(map->ColorCount, table.ColorCount());
        for (int c = 0; c < table.ColorCount(); ++c) {
            const GifColorType &g = map->Colors[c];
            ASSERT_EQ(qRgb(g.Red, g.Green, g.Blue), table.RgbAt(c)) << "frame " << i << " entry " << c;
        }
        ASSERT_EQ(QByteArray(reinterpret_cast<const char *>(saved.RasterBits), 97 * 61),
                  QByteArray(reinterpret_cast<const char *>(frame.PixelData()), 97 * 61))
            << "frame " << i;

        // Our rendering shows what giflib's colours say the pixels are.
        const QImage &rendered = frame.RenderedBitmap();
        for (int y = 0; y < 61; ++y)
            for (int x = 0; x < 97; ++x) {
                const GifColorType &g = map->Colors[saved.RasterBits[y * 97 + x]];
                ASSERT_EQ(rendered.pixel(x, y), qRgb(g.Red, g.Green, g.Blue)) << i << ": " << x << "," << y;
            }
    }

    // The hole of the second frame is its transparent colour for giflib too.
    GraphicsControlBlock control;
    ASSERT_EQ(DGifSavedExtensionToGCB(gif.get(), 1, &control), GIF_OK);
    ASSERT_NE(control.TransparentColor, NO_TRANSPARENT_COLOR);
    EXPECT_EQ(gif->SavedImages[1].RasterBits[15 * 97 + 40], control.TransparentColor);
    EXPECT_NE(gif->SavedImages[1].RasterBits[5 * 97 + 40], control.TransparentColor);
}

TEST(GifRoundTrip, ImportedPicturesComeBackThroughOurReader)
{
    TGIFPicture picture;
    picture.AppendFrame(PhotoLike(40, 30, 7));
    const QImage first = picture.FrameList().FrameAt(0)->RenderedBitmap().convertToFormat(QImage::Format_RGB32);
    TGIFPicture reread;
    reread.LoadFromBytes(picture.SaveToBytes());
    ASSERT_EQ(reread.FrameList().FrameTotal(), 1);
    EXPECT_EQ(reread.FrameList().FrameAt(0)->RenderedBitmap().convertToFormat(QImage::Format_RGB32), first);
}

} // namespace
