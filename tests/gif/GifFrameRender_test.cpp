/*
 * Checks how GIF frames are rendered and painted. AddFrame builds frames directly from index
 * bytes, a colour table and an optional key, without going through import. The tests then inspect
 * RenderedBitmap, either indexed or dithered to the web palette, along with TransparencyMask bits,
 * stray indices, frames with no table, and frames that hold only extensions. The painting helpers
 * FrameRectIn, PaintFrame and MaskedStretchCopy are exercised against small canvases. UseDithering
 * switches a picture from automatic to forced dithering before frames are rendered.
 */
#include "gif/GifPicture.h"

#include "GifFixtures.h"
#include "gif/GifFramePaint.h"
#include "gif/Palettes.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A frame of the given indices over a table of `colours`, optionally keyed.
TGIFSubImage &AddFrame(TGIFPicture &picture, int width, const QByteArray &indices, const QList<QRgb> &colours,
                       int key = -1, QPoint at = QPoint(0, 0))
{
    // The frame stays owned by the unique_ptr until AppendFrame takes the raw pointer; the
    // returned reference then points at the frame inside the picture's list.
    auto frame = std::make_unique<TGIFSubImage>(&picture);
    // The height comes from the byte count; for example, 6 indices at width 3 give 2 rows.
    const int height = int(indices.size()) / width;
    frame->PlaceFrame(at.x(), at.y(), width, height);
    for (int y = 0; y < height; ++y)
        std::memcpy(frame->PixelRow(y), indices.constData() + y * width, size_t(width));
    for (QRgb c : colours)
        frame->FrameColorTable().AddColor(RGBToColor(qRed(c), qGreen(c), qBlue(c)));
    if (key >= 0) {
        auto control = std::make_unique<TGIFGraphicControlExtension>(frame.get());
        control->SetHasKeyColor(true);
        control->SetKeyIndex(key);
        // The extension list takes the released pointer, so the control is not freed at the end of
        // this block.
        frame->FrameExtensions().AppendItem(control.release());
    }
    // The reference must be taken before release(), which leaves `frame` empty.
    TGIFSubImage &added = *frame;
    picture.AppendFrame(frame.release());
    return added;
}

bool MaskBit(const QImage &mask, int x, int y)
{
    // Reads one bit of a 1-bit mask, most significant bit first; for example, x = 10 tests byte 1
    // against 0x80 >> 2 = 0x20. A set bit is what these tests treat as transparent.
    return mask.constScanLine(y)[x >> 3] & (0x80 >> (x & 7));
}

void UseDithering(TGIFPicture &picture)
{
    // Clears roAutoDither and sets roDither, so dithering is forced instead of left to the
    // picture.
    picture.SetRenderOptions(TGIFRenderOptions((picture.RenderOptions() & ~roAutoDither) | roDither));
}

TEST(GifFrameRender, IndexedRenderingKeepsIndicesAndMasksTheKey)
{
    TGIFPicture picture;
    const QList<QRgb> colours = {qRgb(10, 20, 30), qRgb(40, 50, 60), qRgb(70, 80, 90)};
    // The indices are 0 1 2 over 2 1 0 with key 2, so the mask must be set only at (2, 0) and (0,
    // 1), which are flat positions 2 and 3.
    TGIFSubImage &frame = AddFrame(picture, 3, QByteArray("\x00\x01\x02\x02\x01\x00", 6), colours, 2);
    const QImage &bitmap = frame.RenderedBitmap();
    ASSERT_EQ(bitmap.format(), QImage::Format_Indexed8);
    EXPECT_EQ(bitmap.pixel(1, 0), colours[1]);
    EXPECT_EQ(bitmap.pixelIndex(0, 1), 2);
    const QImage &mask = frame.TransparencyMask();
    ASSERT_FALSE(mask.isNull());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(MaskBit(mask, i % 3, i / 3), i == 2 || i == 3) << i;
}

TEST(GifFrameRender, AFrameOfOnlyTheKeyIsMaskedEverywhere)
{
    for (bool dithered : {false, true}) {
        TGIFPicture picture;
        if (dithered)
            UseDithering(picture);
        // Every one of the 18 pixels is the key index 1; a width of 9 makes each mask row span two
        // bytes.
        TGIFSubImage &frame = AddFrame(picture, 9, QByteArray(18, '\x01'), {qRgb(0, 0, 0), qRgb(255, 0, 0)}, 1);
        const QImage &bitmap = frame.RenderedBitmap();
        const QImage &mask = frame.TransparencyMask();
        ASSERT_FALSE(mask.isNull());
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 9; ++x) {
                ASSERT_TRUE(MaskBit(mask, x, y));
                // Dithered, the transparent pixels hold the fill index made
                // from the key colour (255, 0, 0): 36 * 255 / 51 + 1.
                if (dithered) {
                    ASSERT_EQ(bitmap.pixelIndex(x, y), 181);
                }
            }
    }
}

TEST(GifFrameRender, DitheredRenderingUsesTheWebColours)
{
    TGIFPicture picture;
    UseDithering(picture);
    QByteArray indices;
    for (int i = 0; i < 64; ++i)
        indices += char(i % 2);
    // Index i % 2 with width 8 alternates black and white by column, identically on every row.
    TGIFSubImage &frame = AddFrame(picture, 8, indices, {qRgb(0, 0, 0), qRgb(255, 255, 255)});
    const QImage &bitmap = frame.RenderedBitmap();
    // The first 216 entries of the dithered table are the web-safe colours, and FramePalette
    // reports that same table.
    EXPECT_EQ(bitmap.colorTable().mid(0, 216), WebSafePalette());
    EXPECT_EQ(frame.FramePalette(), bitmap.colorTable());
    // Black and white are web colours: no error, so the pixels are exact.
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(bitmap.pixel(i % 8, i / 8), i % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0)) << i;

    // A mid grey comes out as a mix of neighbouring web greys.
    TGIFPicture grey;
    UseDithering(grey);
    // Grey 128 lies between the web greys 102 and 153, which are steps of 51 apart, so the dither
    // mixes only those two.
    TGIFSubImage &g = AddFrame(grey, 8, QByteArray(64, '\0'), {qRgb(128, 128, 128)});
    std::set<QRgb> used;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            used.insert(g.RenderedBitmap().pixel(x, y));
    EXPECT_EQ(used, (std::set<QRgb>{qRgb(102, 102, 102), qRgb(153, 153, 153)}));
}

TEST(GifFrameRender, StrayIndicesShowEntryZeroWithOneWarning)
{
    for (bool dithered : {false, true}) {
        TGIFPicture picture;
        if (dithered)
            UseDithering(picture);
        int warnings = 0;
        // Counts only "Invalid color index" warnings. Three pixels hold stray indices 7, 9 and 5,
        // yet exactly one warning is expected per render.
        picture.OnFormatWarning = [&](const void *, int, const QString &message) {
            warnings += message == "Invalid color index";
        };
        TGIFSubImage &frame =
            AddFrame(picture, 4, QByteArray("\x01\x07\x09\x00\x01\x05\x05\x01", 8), {qRgb(0, 0, 0), qRgb(255, 255, 255)});
        const QImage &bitmap = frame.RenderedBitmap();
        EXPECT_EQ(warnings, 1) << dithered;
        // Pixel (1, 0) holds 7 and (2, 1) holds 5, both past the two-entry table, so both show
        // entry 0, black; (3, 1) holds the valid index 1, white.
        EXPECT_EQ(bitmap.pixel(1, 0), qRgb(0, 0, 0)) << dithered;
        EXPECT_EQ(bitmap.pixel(2, 1), qRgb(0, 0, 0)) << dithered;
        EXPECT_EQ(bitmap.pixel(3, 1), qRgb(255, 255, 255)) << dithered;
    }
}

TEST(GifFrameRender, AFrameWithoutAnyTableRendersBlack)
{
    for (bool dithered : {false, true}) {
        TGIFPicture picture;
        if (dithered)
            UseDithering(picture);
        int warnings = 0;
        picture.OnFormatWarning = [&](const void *, int, const QString &) { ++warnings; };
        // The table is empty, so every index, even 0, is out of range; unlike stray indices over a
        // real table, this must render all black and raise no warning.
        TGIFSubImage &frame = AddFrame(picture, 2, QByteArray("\x00\x03\x07\xFF", 4), {});
        const QImage &bitmap = frame.RenderedBitmap();
        ASSERT_FALSE(bitmap.isNull());
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(bitmap.pixel(i % 2, i / 2), qRgb(0, 0, 0));
        EXPECT_EQ(warnings, 0);
    }
}

TEST(GifFrameRender, ExtensionsAfterTheLastImageRenderAsNothing)
{
    // A 2 x 2 image is followed by a graphic control extension after the image data, then the
    // trailer. The control extension becomes a second frame with no image, and its bitmap stays
    // null whether or not dithering is on.
    const QByteArray bytes = GifStart(2, 2, 2) + ImageDescriptor(0, 0, 2, 2) + char(2)
                           + SubBlocks(PackCodes({{4, 3}, {0, 3}, {1, 3}, {0, 3}, {1, 3}, {5, 3}}))
                           + GraphicControl(10) + ";";
    TGIFPicture picture;
    picture.LoadFromBytes(bytes);
    ASSERT_EQ(picture.FrameList().FrameTotal(), 2);
    TGIFSubImage &tail = *picture.FrameList().FrameAt(1);
    EXPECT_TRUE(tail.FrameEmpty());
    EXPECT_TRUE(tail.RenderedBitmap().isNull());
    UseDithering(picture);
    EXPECT_TRUE(tail.RenderedBitmap().isNull());
    EXPECT_FALSE(picture.FrameList().FrameAt(0)->RenderedBitmap().isNull());
}

TEST(GifFramePaint, FrameRectInScalesTheLogicalScreen)
{
    TGIFPicture picture;
    picture.SetWidth(100);
    picture.SetHeight(100);
    TGIFSubImage &frame = AddFrame(picture, 30, QByteArray(30 * 40, '\0'), {qRgb(1, 1, 1)}, -1, QPoint(10, 20));
    // The 100 x 100 screen maps to 200 x 50, which scales x by 2 and y by 0.5. The frame at (10,
    // 20) of size 30 x 40 gives left 20, top 10, right (10 + 30) * 2 - 1 = 79 and bottom (20 + 40)
    // * 0.5 - 1 = 29.
    EXPECT_EQ(FrameRectIn(frame, QRect(0, 0, 200, 50)), QRect(QPoint(20, 10), QPoint(79, 29)));

    // Without a logical screen size the frame's own extent is the screen.
    TGIFSubImage loose(nullptr);
    loose.PlaceFrame(0, 0, 4, 2);
    EXPECT_EQ(FrameRectIn(loose, QRect(5, 5, 8, 8)), QRect(5, 5, 8, 8));
}

TEST(GifFramePaint, TransparentPixelsLeaveTheCanvas)
{
    TGIFPicture picture;
    const QList<QRgb> colours = {qRgb(255, 0, 0), qRgb(0, 0, 255)};
    // Index 1, blue, is the key. When `transparent` is true, blue pixels must leave the green
    // canvas showing; when false, they paint blue.
    TGIFSubImage &frame = AddFrame(picture, 2, QByteArray("\x00\x01\x01\x00", 4), colours, 1);
    for (bool transparent : {false, true}) {
        QImage canvas(4, 4, QImage::Format_RGB32);
        canvas.fill(Qt::green);
        {
            QPainter painter(&canvas);
            PaintFrame(painter, frame, QRect(0, 0, 4, 4), false, transparent);
        }
        // Each frame pixel covers 2 x 2 canvas pixels.
        EXPECT_EQ(canvas.pixel(0, 0), qRgb(255, 0, 0));
        EXPECT_EQ(canvas.pixel(3, 0), transparent ? qRgb(0, 255, 0) : qRgb(0, 0, 255));
        EXPECT_EQ(canvas.pixel(0, 3), transparent ? qRgb(0, 255, 0) : qRgb(0, 0, 255));
        EXPECT_EQ(canvas.pixel(3, 3), qRgb(255, 0, 0));
    }
}

TEST(GifFramePaint, TilesRepeatAtThePictureSize)
{
    TGIFPicture picture;
    TGIFSubImage &frame = AddFrame(picture, 2, QByteArray("\x00\x01\x01\x00", 4), {qRgb(255, 0, 0), qRgb(0, 0, 255)});
    QImage canvas(5, 3, QImage::Format_RGB32);
    canvas.fill(Qt::green);
    {
        QPainter painter(&canvas);
        // With tiling on, canvas pixel (x, y) takes frame pixel (x % 2, y % 2) unscaled, so its
        // colour follows (x + y) % 2 across the 5 x 3 canvas.
        PaintFrame(painter, frame, QRect(0, 0, 5, 3), true, false);
    }
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            ASSERT_EQ(canvas.pixel(x, y), (x + y) % 2 ? qRgb(0, 0, 255) : qRgb(255, 0, 0)) << x << "," << y;
}

TEST(GifFramePaint, MaskedStretchCopyKeepsTheMaskedDestination)
{
    QImage source(2, 1, QImage::Format_RGB32);
    source.setPixel(0, 0, qRgb(255, 0, 0));
    source.setPixel(1, 0, qRgb(0, 0, 255));
    QImage mask(2, 1, QImage::Format_Mono);
    mask.fill(0);
    // Bits are read most significant first: 0x80 would be pixel 0 and 0x40 is pixel 1.
    mask.scanLine(0)[0] = 0x40; // the second pixel is transparent
    QImage canvas(4, 2, QImage::Format_RGB32);
    canvas.fill(Qt::green);
    {
        QPainter painter(&canvas);
        // The 2 x 1 source is stretched over 4 x 2, so each source pixel covers 2 x 2. Canvas
        // columns 0 and 1 turn red, while columns 2 and 3, under the masked pixel, stay green.
        EXPECT_TRUE(MaskedStretchCopy(painter, QRect(0, 0, 4, 2), source, QRect(0, 0, 2, 1), mask, QPoint(0, 0)));
    }
    EXPECT_EQ(canvas.pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(canvas.pixel(2, 0), qRgb(0, 255, 0));
    EXPECT_EQ(canvas.pixel(3, 1), qRgb(0, 255, 0));
}

} // namespace
