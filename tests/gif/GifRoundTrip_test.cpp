// True-colour pictures made into frames, written as a file and decoded again
// by giflib: the indices and colours must be the ones the frames hold, and the
// frames must render as giflib's colours say.

#include "gif/GifPicture.h"

#include "GiflibOracle.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Green runs from 0 on the top row to 255 on the bottom one through y * 255 / (height - 1), so
// height must be at least 2; the sine and cosine terms stay within 7 to 247, and phase shifts them
// so the two frames differ.
QImage PhotoLike(int width, int height, int phase)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(int(127 + 120 * std::sin((x + phase) / 11.0)), y * 255 / (height - 1),
                                      int(127 + 120 * std::cos((x * y + phase) / 300.0))));
    return image;
}

// The first frame is opaque; the second has a 20 by 10 hole of alpha 0 over columns 30 to 49 and
// rows 10 to 19.
TEST(GifRoundTrip, GiflibReadsTheIndicesAndColoursOfImportedFrames)
{
    TGIFPicture picture;
    picture.AppendFrame(PhotoLike(97, 61, 0));
    // ARGB32 lets the hole carry alpha 0.
    QImage withHole = PhotoLike(97, 61, 40).convertToFormat(QImage::Format_ARGB32);
    for (int y = 10; y < 20; ++y)
        for (int x = 30; x < 50; ++x)
            withHole.setPixel(x, y, qRgba(0, 0, 0, 0));
    picture.AppendFrame(withHole);

    const OracleGif gif = GiflibDecode(picture.SaveToBytes());
    ASSERT_TRUE(gif.ok) << "giflib refused the file";
    ASSERT_EQ(gif.frames.size(), 2);
    EXPECT_EQ(gif.width, 97);
    EXPECT_EQ(gif.height, 61);
    for (int i = 0; i < 2; ++i) {
        TGIFSubImage &frame = *picture.FrameList().FrameAt(i);
        const OracleFrame &decoded = gif.frames[i];
        ASSERT_EQ(decoded.width, 97);
        ASSERT_EQ(decoded.height, 61);
        // giflib gives a frame's local table when it has one; otherwise the global table applies.
        const QByteArray colors = decoded.localColors.isEmpty() ? gif.globalColors : decoded.localColors;
        const TGIFColorMap &table = frame.ActiveColorTable();
        // The table giflib reads may hold more entries than the frame's, since only the first
        // ColorCount entries are compared.
        ASSERT_GE(colors.size(), 3 * table.ColorCount());
        const auto oracleColor = [&](int index) {
            const auto *c = reinterpret_cast<const uchar *>(colors.constData()) + 3 * index;
            return qRgb(c[0], c[1], c[2]);
        };
        for (int c = 0; c < table.ColorCount(); ++c)
            ASSERT_EQ(oracleColor(c), table.RgbAt(c)) << "frame " << i << " entry " << c;
        // Indices must match byte for byte over all 97 times 61 pixels.
        ASSERT_EQ(decoded.pixels, QByteArray(reinterpret_cast<const char *>(frame.PixelData()), 97 * 61))
            << "frame " << i;

        // Our rendering shows what giflib's colours say the pixels are.
        const QImage &rendered = frame.RenderedBitmap();
        for (int y = 0; y < 61; ++y)
            for (int x = 0; x < 97; ++x)
                ASSERT_EQ(rendered.pixel(x, y), oracleColor(uchar(decoded.pixels[y * 97 + x])))
                    << i << ": " << x << "," << y;
    }

    // The hole of the second frame is its transparent colour for giflib too.
    const OracleFrame &holed = gif.frames[1];
    ASSERT_GE(holed.transparent, 0);
    // Pixel (40, 15) lies inside the hole, and (40, 5) lies five rows above it.
    EXPECT_EQ(uchar(holed.pixels[15 * 97 + 40]), holed.transparent);
    EXPECT_NE(uchar(holed.pixels[5 * 97 + 40]), holed.transparent);
    // -1: the opaque frame has no transparent index.
    EXPECT_EQ(gif.frames[0].transparent, -1);
}

TEST(GifRoundTrip, ImportedPicturesComeBackThroughOurReader)
{
    TGIFPicture picture;
    picture.AppendFrame(PhotoLike(40, 30, 7));
    // Both sides become RGB32, so the comparison covers colours only and not the pixel format.
    const QImage first = picture.FrameList().FrameAt(0)->RenderedBitmap().convertToFormat(QImage::Format_RGB32);
    TGIFPicture reread;
    reread.LoadFromBytes(picture.SaveToBytes());
    ASSERT_EQ(reread.FrameList().FrameTotal(), 1);
    EXPECT_EQ(reread.FrameList().FrameAt(0)->RenderedBitmap().convertToFormat(QImage::Format_RGB32), first);
}

} // namespace
