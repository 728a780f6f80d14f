#include "gif/OctreeQuantizer.h"

#include "gif/Palettes.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {

QImage pictureOf(const std::vector<QRgb> &pixels, int width)
{
    const int height = static_cast<int>(pixels.size()) / width;
    QImage image(width, height, QImage::Format_BGR888);
    for (int i = 0; i < width * height; ++i)
        image.setPixel(i % width, i / width, pixels[i]);
    return image;
}

QImage randomPicture(int width, int height, uint32_t seed)
{
    std::mt19937 random(seed);
    QImage image(width, height, QImage::Format_BGR888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, random() | 0xFF000000u);
    return image;
}

TEST(OctreeQuantizer, KeepsFewColoursExactlyInTreeOrder)
{
    const QRgb red = qRgb(200, 10, 10), green = qRgb(10, 200, 10), blue = qRgb(10, 10, 200);
    const QImage picture = pictureOf({red, red, green, blue, red, green}, 3);
    const LogicalPalette palette = BuildOctreePalette(picture, 256, 8, false);
    ASSERT_EQ(palette.size(), 256);
    // Children are ordered red bit, green bit, blue bit: blue's branch (1)
    // comes before green's (2) and red's (4).
    EXPECT_EQ(palette[0], blue);
    EXPECT_EQ(palette[1], green);
    EXPECT_EQ(palette[2], red);
    for (int i = 3; i < 256; ++i)
        ASSERT_EQ(palette[i], qRgb(0, 0, 0)) << i;
}

TEST(OctreeQuantizer, NeverHoldsMoreLeavesThanItsLimit)
{
    const QImage picture = randomPicture(97, 61, 5);
    for (int limit : {2, 16, 236, 256}) {
        TColorQuantizer quantizer(limit, 8);
        quantizer.AddImage(picture);
        EXPECT_LE(quantizer.Leaves(), limit);
        QRgb table[256];
        EXPECT_EQ(quantizer.FillColorTable(table), quantizer.Leaves());
    }
}

TEST(OctreeQuantizer, FoldedLeavesAverageTheirPixelsTruncating)
{
    // Limit 2: white's arrival folds the two darks, which differ only in the
    // last bit, into one leaf whose mean blue 7 / 8 truncates to 0.
    std::vector<QRgb> pixels(1, qRgb(0, 0, 0));
    pixels.insert(pixels.end(), 7, qRgb(0, 0, 1));
    pixels.push_back(qRgb(255, 255, 255));
    TColorQuantizer quantizer(2, 8);
    quantizer.AddImage(pictureOf(pixels, 9));
    QRgb table[256];
    ASSERT_EQ(quantizer.FillColorTable(table), 2);
    EXPECT_EQ(table[0], qRgb(0, 0, 0));
    EXPECT_EQ(table[1], qRgb(255, 255, 255));
}

TEST(OctreeQuantizer, RunsCountLikeSinglePixels)
{
    // The same pixel sequence in one row (runs of a colour counted at once)
    // and in one column (every pixel a row of its own, counted one by one).
    std::mt19937 random(9);
    std::vector<QRgb> runs;
    for (int i = 0; i < 400; ++i) {
        const QRgb c = random() | 0xFF000000u;
        runs.insert(runs.end(), 1 + random() % 9, c);
    }
    const int width = static_cast<int>(runs.size());
    QImage wide = pictureOf(runs, width);
    QImage column = pictureOf(runs, 1);
    const LogicalPalette a = BuildOctreePalette(wide, 64, 8, false);
    const LogicalPalette b = BuildOctreePalette(column, 64, 8, false);
    EXPECT_EQ(a, b);
}

TEST(OctreeQuantizer, SystemColoursFrameTheOctreeColours)
{
    const LogicalPalette stock = StockPalette();
    for (uint32_t seed : {1u, 2u}) {
        const QImage picture = randomPicture(40, 40, seed);
        const LogicalPalette palette = BuildOctreePalette(picture, 256, 8, true);
        ASSERT_EQ(palette.size(), 256);
        EXPECT_EQ(palette.mid(0, 10), stock.mid(0, 10));
        EXPECT_EQ(palette.mid(246, 10), stock.mid(10, 10));
        const std::set<QRgb> octree(palette.begin() + 10, palette.begin() + 246);
        EXPECT_GT(octree.size(), 200u); // 1600 random colours fill the 236 places
    }
    // A picture of one colour: entry 10 holds it, the rest of the middle is black.
    QImage flat(5, 5, QImage::Format_BGR888);
    flat.fill(QColor(1, 2, 3));
    const LogicalPalette palette = BuildOctreeBitmapPalette(flat, 256, 8, true);
    EXPECT_EQ(palette[10], qRgb(1, 2, 3));
    EXPECT_EQ(palette[11], qRgb(0, 0, 0));
    EXPECT_EQ(palette.mid(246, 10), stock.mid(10, 10));
}

} // namespace
