/*
 * Checks ReducePalette across its palette modes and dither kinds on pictures made here. With no
 * reduction it answers a 24-bit copy and leaves the source as it was. Otherwise it answers an
 * 8-bit indexed image of the source's size, with a 256-entry table that is black past the mode's
 * colours, and it switches the source to blue-green-red 24-bit rows in place. The tests also pin
 * down which settings give a null image and which fail with a message, how the octree bit count is
 * clamped, and that three distinct colours come through exactly in tree order.
 */
#include "gif/ColorReduction.h"

#include "gif/Ditherers.h"
#include "gif/Palettes.h"
#include "support/ErrorOf.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {

// Red rises with x plus up to 15 of seeded noise, green rises with y and blue with x*y, each
// wrapped to 0..255 by the mask, so the same seed always gives the same picture. It starts as
// RGB32 so that the tests can see the switch to BGR888.
QImage photo(int width, int height, uint32_t seed = 1)
{
    std::mt19937 random(seed);
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 3 + random() % 16) & 0xFF, (y * 5) & 0xFF, (x * y) & 0xFF));
    return image;
}

// The highest palette index any pixel uses, or 0 for an empty image, so a test can check that no
// pixel points past the mode's real colours.
int maxIndex(const QImage &indexed)
{
    int most = 0;
    for (int y = 0; y < indexed.height(); ++y)
        for (int x = 0; x < indexed.width(); ++x)
            most = std::max(most, indexed.pixelIndex(x, y));
    return most;
}

TEST(ReducePalette, NoReductionAnswersA24BitCopy)
{
    QImage source = photo(9, 7);
    const QImage result = ReducePalette(source, prNone, dkFloydSteinberg, 8);
    EXPECT_EQ(result.format(), QImage::Format_BGR888);
    EXPECT_EQ(source.format(), QImage::Format_RGB32); // the source is left alone
    EXPECT_EQ(result.convertToFormat(QImage::Format_RGB32), source);
}

TEST(ReducePalette, EveryModeAndKindGivesIndicesOfItsPalette)
{
    struct Mode {
        int mode;
        int colours; // entries of the palette before the black padding
    };
    const LogicalPalette custom{qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(9, 9, 9)};
    // The dither loop assumes the kinds from dkNearest to dkBurkes are consecutive integers. In
    // custom mode the three colours of `custom` are the whole palette, so only indices 0 to 2 may
    // appear.
    for (const Mode m : {Mode{prSystem20, 20}, {prHalftone256, 256}, {prSystemGray4, 4}, {prMonochrome, 2},
                         {prGray256, 256}, {prWebSafe216, 216}, {prOctree, 256}, {prOctreeSystem, 256},
                         {prCustomPalette, 3}})
        for (int kind = dkNearest; kind <= dkBurkes; ++kind) {
            QImage source = photo(33, 17);
            const QImage result = ReducePalette(source, m.mode, kind, 8, &custom);
            ASSERT_EQ(result.format(), QImage::Format_Indexed8) << m.mode << "/" << kind;
            ASSERT_EQ(result.size(), source.size());
            ASSERT_EQ(result.colorCount(), 256);
            EXPECT_LT(maxIndex(result), m.colours) << m.mode << "/" << kind;
            // Every table entry past the mode's colours must be black; for example monochrome's 2
            // colours leave 254 black entries.
            for (int i = m.colours; i < 256; ++i)
                ASSERT_EQ(result.color(i), qRgb(0, 0, 0)) << m.mode << " entry " << i;
            EXPECT_EQ(source.format(), QImage::Format_BGR888) << "the source is switched to 24 bits";
        }
    const QImage withCustom = [&] {
        QImage source = photo(5, 5);
        return ReducePalette(source, prCustomPalette, dkNearest, 8, &custom);
    }();
    // The custom colours fill the first three entries of the table in their given order.
    EXPECT_EQ(withCustom.colorTable().mid(0, 3), custom);
}

TEST(ReducePalette, TheSourceBecomesBlueGreenRedRowsInPlace)
{
    QImage source(2, 1, QImage::Format_RGB32);
    source.setPixel(1, 0, qRgb(1, 2, 3));
    ReducePalette(source, prGray256, dkNearest, 8);
    ASSERT_EQ(source.format(), QImage::Format_BGR888);
    const uint8_t *row = source.constScanLine(0);
    EXPECT_EQ(row[3], 3);
    EXPECT_EQ(row[5], 1);
}

TEST(ReducePalette, UnknownSettingsAndMissingPalettesGiveNothing)
{
    struct Case {
        int mode, kind;
        bool withCustom;
    };
    const LogicalPalette custom{qRgb(1, 2, 3)};
    const LogicalPalette empty;
    for (const Case c : {Case{10, dkNearest, true}, {255, dkNearest, true}, {prWebSafe216, 7, true},
                         {prOctree, -1, true}, {prCustomPalette, dkNearest, false}}) {
        QImage source = photo(4, 4);
        EXPECT_TRUE(ReducePalette(source, c.mode, c.kind, 8, c.withCustom ? &custom : nullptr).isNull())
            << c.mode << "/" << c.kind;
    }
    QImage source = photo(4, 4);
    // A custom palette with no entries also gives a null image.
    EXPECT_TRUE(ReducePalette(source, prCustomPalette, dkNearest, 8, &empty).isNull());
    QImage none;
    // A null image with valid settings fails with a message, while the same image with the unknown
    // mode 10 gives a null result without failing.
    EXPECT_EQ(ErrorOf([&] { ReducePalette(none, prOctreeSystem, dkFloydSteinberg, 8); }),
              "Invalid image dimensions");
    EXPECT_EQ(ErrorOf([&] { ReducePalette(none, prOctree, dkNearest, 1); }), "Invalid image dimensions");
    EXPECT_TRUE(ReducePalette(none, 10, dkNearest, 8).isNull());
}

TEST(ReducePalette, OctreeBitsAreClampedToOneToEight)
{
    struct Case {
        int bits, colours;
    };
    // Bits below 1 act as 1 (2 colours) and bits above 8 act as 8 (256 colours). The lower bound
    // of half the colours shows the setting is not ignored; for example 4 bits must use between 9
    // and 16 colours.
    for (const Case c : {Case{1, 2}, {4, 16}, {8, 256}, {0, 2}, {-3, 2}, {9, 256}, {40, 256}}) {
        QImage source = photo(64, 64, 7);
        const QImage result = ReducePalette(source, prOctree, dkNearest, c.bits);
        ASSERT_FALSE(result.isNull()) << c.bits;
        std::set<QRgb> used;
        for (int y = 0; y < result.height(); ++y)
            for (int x = 0; x < result.width(); ++x)
                used.insert(result.pixel(x, y));
        EXPECT_LE(static_cast<int>(used.size()), c.colours) << c.bits;
        EXPECT_GT(static_cast<int>(used.size()), c.colours / 2) << c.bits;
    }
}

// The palette holds each colour exactly, so every dither kind must return the picture unchanged.
// Blue, green, red is the octree's branch order.
TEST(ReducePalette, ThreeColoursComeOutExactlyThenBlack)
{
    QImage source(6, 2, QImage::Format_RGB32);
    const QRgb colours[3] = {qRgb(200, 10, 10), qRgb(10, 200, 10), qRgb(10, 10, 200)};
    for (int i = 0; i < 12; ++i)
        source.setPixel(i % 6, i / 6, colours[i % 3]);
    for (int kind = dkNearest; kind <= dkBurkes; ++kind) {
        // Each kind gets a fresh copy because ReducePalette converts the image it is given in
        // place.
        QImage copy = source;
        const QImage result = ReducePalette(copy, prOctree, kind, 8);
        EXPECT_EQ(result.color(0), colours[2]);
        EXPECT_EQ(result.color(1), colours[1]);
        EXPECT_EQ(result.color(2), colours[0]);
        EXPECT_EQ(result.color(3), qRgb(0, 0, 0));
        EXPECT_EQ(result.convertToFormat(QImage::Format_RGB32), source) << kind;
    }
}

} // namespace
