/*
 * Checks how TGIFPicture::AppendFrame turns a QImage into a GIF frame. The cases cover colour
 * reduction with the default settings and with none, one-bit sources, settings that yield no
 * image, clamped palette bits, alpha turned into a key colour, progress reports and oversized
 * input. Each test appends a QImage to a fresh picture, then reads back the first frame's colour
 * table, pixel indices and control extension, or catches the thrown message through ErrorOf. Every
 * refused append is also checked to leave the picture empty.
 */
#include "gif/GifPicture.h"

#include "gif/Palettes.h"
#include "support/ErrorOf.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <set>

namespace {

// Builds a 6 x 4 image in diagonal bands of three colours, picked by (x / 2 + y) % 3. For example,
// pixel (4, 1) gives (2 + 1) % 3 = 0, which is red; each pair of columns shares a colour, and the
// pattern shifts by one per row.
QImage threeColours()
{
    QImage image(6, 4, QImage::Format_RGB32);
    const QRgb colours[3] = {qRgb(200, 10, 10), qRgb(10, 200, 10), qRgb(10, 10, 200)};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            image.setPixel(x, y, colours[(x / 2 + y) % 3]);
    return image;
}

// Resolves the index stored at (x, y) through the frame's active table, so reduced output can be
// compared with source colours directly.
QRgb frameColour(TGIFSubImage &frame, int x, int y)
{
    return frame.ActiveColorTable().RgbAt(frame.PixelAt(x, y));
}

TEST(GifFrameImport, TrueColourBitmapBecomesAReducedFrame)
{
    TGIFPicture picture; // defaults: octree with the system colours, Floyd-Steinberg
    const QImage source = threeColours();
    ASSERT_EQ(picture.AppendFrame(source), 0);
    TGIFSubImage &frame = *picture.FrameList().FrameAt(0);
    EXPECT_EQ(picture.Width(), 6);
    EXPECT_EQ(picture.Height(), 4);
    // The default reduction yields a full 256-entry table whose first and last entries come from
    // the stock palette.
    EXPECT_EQ(frame.FrameColorTable().ColorCount(), 256);
    const LogicalPalette stock = StockPalette();
    EXPECT_EQ(frame.FrameColorTable().RgbAt(0), stock[0]);
    EXPECT_EQ(frame.FrameColorTable().RgbAt(255), stock[19]);
    // All 24 pixels must come back as their exact source colour, so dithering added no error for
    // these three colours.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(frameColour(frame, x, y), source.pixel(x, y)) << x << "," << y;
    // The reduced bitmap stays as the rendered one.
    const QImage &rendered = frame.RenderedBitmap();
    EXPECT_EQ(rendered.format(), QImage::Format_Indexed8);
    // The indexed rendering, widened back to RGB32, must equal the source pixel for pixel.
    EXPECT_EQ(rendered.convertToFormat(QImage::Format_RGB32), source);
    // An RGB32 source has no alpha, so no key colour is set.
    EXPECT_FALSE(frame.UsesKeyColor());
}

// With prNone the table is built from the pixels themselves, in first-seen order.
TEST(GifFrameImport, WithoutReductionTheTableIsBuiltFromThePixels)
{
    TGIFPicture picture;
    picture.PaletteReduction = prNone;
    QImage source(4, 1, QImage::Format_RGB32);
    const QRgb a = qRgb(1, 2, 3), b = qRgb(4, 5, 6), c = qRgb(7, 8, 9);
    source.setPixel(0, 0, a);
    source.setPixel(1, 0, b);
    source.setPixel(2, 0, a);
    source.setPixel(3, 0, c);
    picture.AppendFrame(source);
    TGIFSubImage &frame = *picture.FrameList().FrameAt(0);
    ASSERT_EQ(frame.FrameColorTable().ColorCount(), 3);
    EXPECT_EQ(frame.FrameColorTable().RgbAt(0), a);
    EXPECT_EQ(frame.FrameColorTable().RgbAt(1), b);
    EXPECT_EQ(frame.FrameColorTable().RgbAt(2), c);
    // The repeated colour a at x = 2 reuses index 0, so the row reads 0 1 0 2.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(frame.PixelRow(0)), 4), QByteArray("\x00\x01\x00\x02", 4));

    // 300 colours do not fit a table.
    QImage many(300, 1, QImage::Format_RGB32);
    // Red is x & 0xFF and green is x >> 8, so x = 0..255 has green 0 and x = 256..299 has green 1:
    // 300 distinct colours, more than one 256-entry table holds.
    for (int x = 0; x < 300; ++x)
        many.setPixel(x, 0, qRgb(x & 0xFF, x >> 8, 0));
    TGIFPicture second;
    second.PaletteReduction = prNone;
    // The overflow surfaces as a thrown message, and the picture is left with no frame.
    EXPECT_EQ(ErrorOf([&] { second.AppendFrame(many); }), "Color table overflow");
    EXPECT_TRUE(second.GetEmpty());
}

TEST(GifFrameImport, OneBitBitmapKeepsItsTwoColours)
{
    // A width of 9 puts the last pixel of each row into the second byte of the mono scanline, so
    // unpacking across a byte boundary is exercised.
    QImage mono(9, 2, QImage::Format_Mono);
    mono.setColorTable({qRgb(255, 0, 0), qRgb(0, 0, 255)});
    // fill(0) sets every pixel to index 0, the red entry; only (8, 1) is then set to index 1.
    mono.fill(0);
    mono.setPixel(8, 1, 1);
    TGIFPicture picture;
    picture.AppendFrame(mono);
    TGIFSubImage &frame = *picture.FrameList().FrameAt(0);
    ASSERT_EQ(frame.FrameColorTable().ColorCount(), 2);
    EXPECT_EQ(frame.FrameColorTable().RgbAt(1), qRgb(0, 0, 255));
    EXPECT_EQ(frame.PixelAt(8, 1), 1);
    EXPECT_EQ(frame.PixelAt(7, 1), 0);
}

// Each pair must make AppendFrame throw "Palette reduction produced no image": a custom-palette
// mode with no palette assigned, a reduction value of 10 outside the named ones, and dither kind
// 7.
TEST(GifFrameImport, SettingsThatGiveNoImageAreRefused)
{
    struct Case {
        TGIFPaletteReduction mode;
        int dither;
    };
    for (const Case c : {Case{prCustomPalette, dkFloydSteinberg}, {TGIFPaletteReduction(10), dkNearest},
                         {prOctree, 7}}) {
        TGIFPicture picture;
        picture.PaletteReduction = c.mode;
        picture.DitherKind = TGIFDitherKind(c.dither);
        EXPECT_EQ(ErrorOf([&] { picture.AppendFrame(threeColours()); }), "Palette reduction produced no image")
            << int(c.mode);
        EXPECT_TRUE(picture.GetEmpty());
    }
}

TEST(GifFrameImport, PaletteBitsAreClamped)
{
    // The gradient has 32 x 32 = 1024 distinct colours (red x * 8, green y * 8, both 0..248), far
    // more than two.
    QImage source(32, 32, QImage::Format_RGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            source.setPixel(x, y, qRgb(x * 8, y * 8, 100));
    // Bit counts of 0, 1 and -7 must all give exactly two distinct indices, the count for one bit.
    for (int bits : {0, 1, -7}) {
        TGIFPicture picture;
        picture.PaletteReduction = prOctree;
        picture.PaletteBits = bits;
        picture.AppendFrame(source);
        TGIFSubImage &frame = *picture.FrameList().FrameAt(0);
        // Collects the distinct index bytes across the whole pixel buffer.
        std::set<int> used(frame.PixelData(), frame.PixelData() + frame.PixelDataSize());
        EXPECT_EQ(used.size(), 2u) << bits;
    }
}

TEST(GifFrameImport, TransparencyBecomesABlackKeyColour)
{
    QImage source(4, 2, QImage::Format_ARGB32);
    source.fill(QColor(200, 100, 50));
    // One pixel is fully transparent; at 135 another has alpha 40, and both must end up as the
    // key.
    source.setPixel(1, 0, qRgba(200, 100, 50, 0));
    source.setPixel(2, 1, qRgba(200, 100, 50, 40));
    TGIFPicture picture;
    picture.AppendFrame(source);
    TGIFSubImage &frame = *picture.FrameList().FrameAt(0);
    // The reduced table keeps only the used colour, then black as the key.
    ASSERT_EQ(frame.FrameColorTable().ColorCount(), 2);
    EXPECT_EQ(frame.FrameColorTable().RgbAt(0), qRgb(200, 100, 50));
    EXPECT_EQ(frame.FrameColorTable().RgbAt(1), qRgb(0, 0, 0));
    ASSERT_NE(frame.ControlExtension, nullptr);
    EXPECT_TRUE(frame.ControlExtension->HasKeyColor());
    EXPECT_EQ(frame.ControlExtension->KeyIndex(), 1);
    EXPECT_TRUE(frame.UsesKeyColor());
    EXPECT_EQ(frame.FrameExtensions().FrameTotal(), 1);
    // The pixel data is row-major: row 0 is 0 1 0 0 and row 1 is 0 0 1 0, with index 1 exactly at
    // the two pixels with alpha below 255.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(frame.PixelData()), 8),
              QByteArray("\x00\x01\x00\x00\x00\x00\x01\x00", 8));
}

TEST(GifFrameImport, OpaqueAlphaOrAFullTableGivesNoKey)
{
    QImage opaque(3, 3, QImage::Format_ARGB32);
    opaque.fill(QColor(1, 2, 3));
    // A source that is ARGB32 but fully opaque gets no control extension at all.
    TGIFPicture a;
    a.AppendFrame(opaque);
    EXPECT_EQ(a.FrameList().FrameAt(0)->ControlExtension, nullptr);

    // 256 colours all in use leave no room for a key colour.
    QImage full(256, 2, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (int i = 0; i < 256; ++i)
        table.append(qRgba(i, 255 - i, 0, i == 3 ? 0 : 255));
    full.setColorTable(table);
    for (int x = 0; x < 256; ++x) {
        full.setPixel(x, 0, x);
        full.setPixel(x, 1, x);
    }
    TGIFPicture b;
    b.AppendFrame(full);
    TGIFSubImage &frame = *b.FrameList().FrameAt(0);
    EXPECT_EQ(frame.ControlExtension, nullptr);
    EXPECT_FALSE(frame.UsesKeyColor());
    EXPECT_EQ(frame.FrameColorTable().ColorCount(), 256);
}

TEST(GifFrameImport, ReportsConvertingProgress)
{
    TGIFPicture picture;
    std::vector<std::pair<TProgressStage, int>> seen;
    // Only the "Converting..." messages are kept, so progress from other stages does not disturb
    // the comparison.
    picture.OnProgress = [&](const void *, TProgressStage stage, int percent, bool, const QString &message) {
        if (message == "Converting...")
            seen.emplace_back(stage, percent);
    };
    QImage source(8, 70, QImage::Format_RGB32);
    source.fill(QColor(5, 6, 7));
    picture.AppendFrame(source);
    // For a 70-row source, the running values 46 and 91 are 32 and 64 rows as rounded percentages
    // (3200 / 70 = 45.7, 6400 / 70 = 91.4).
    const std::vector<std::pair<TProgressStage, int>> expected = {
        {TProgressStage::psStarting, 0}, {TProgressStage::psRunning, 0}, {TProgressStage::psRunning, 46},
        {TProgressStage::psRunning, 91}, {TProgressStage::psEnding, 100}};
    EXPECT_EQ(seen, expected);
}

TEST(GifFrameImport, OversizedBitmapIsRefusedBeforeAnyWork)
{
    TGIFPicture picture;
    // GIF stores dimensions in 16 bits, so a width of 70000 cannot be represented; the append
    // throws and the picture stays empty.
    const QImage wide(70000, 1, QImage::Format_RGB32);
    EXPECT_EQ(ErrorOf([&] { picture.AppendFrame(wide); }), "Image is too large");
    EXPECT_TRUE(picture.GetEmpty());
}

} // namespace
