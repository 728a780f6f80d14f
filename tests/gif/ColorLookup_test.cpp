/*
 * Tests the fixed palettes, the lookups that compute a palette index arithmetically, and the
 * table-based lookup for arbitrary palettes. Each lookup is queried through pick. Fixed palettes
 * are checked at a few known entries and at how they combine. The arithmetic lookups are checked
 * at the channel values where the chosen level changes. TSlowColorLookup is compared with
 * linearNearest on thousands of random colours across fixed, octree-built, random, duplicate and
 * tie palettes.
 */
#include "gif/ColorLookup.h"
#include "gif/OctreeQuantizer.h"
#include "gif/Palettes.h"

#include <QImage>

#include <gtest/gtest.h>

#include <random>

namespace {

struct Picked {
    int index;
    int red, green, blue;
};

template <class Lookup>
Picked pick(Lookup &lookup, int red, int green, int blue)
{
    // The output channels start at 1, 2, 3, so a lookup that never writes them cannot pass as
    // having answered black.
    uint8_t r = 1, g = 2, b = 3;
    const int index = lookup.NearestIndex(static_cast<uint8_t>(red), static_cast<uint8_t>(green),
                                          static_cast<uint8_t>(blue), r, g, b);
    return {index, r, g, b};
}

// The plain search the fast lookup must agree with: smallest squared RGB
// distance, first entry on ties.
int linearNearest(const LogicalPalette &palette, int red, int green, int blue)
{
    int best = 0, bestDistance = INT_MAX;
    for (int i = 0; i < palette.size(); ++i) {
        const int dr = red - qRed(palette[i]), dg = green - qGreen(palette[i]), db = blue - qBlue(palette[i]);
        const int d = dr * dr + dg * dg + db * db;
        // Strict less-than keeps the earlier entry when distances are equal, which is the tie rule
        // the fast lookup must match.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

LogicalPalette randomPalette(std::mt19937 &random, int size)
{
    LogicalPalette palette;
    for (int i = 0; i < size; ++i)
        palette.append(random() | 0xFF000000u);
    return palette;
}

QImage noisePhoto(std::mt19937 &random)
{
    QImage image(64, 48, QImage::Format_BGR888);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 4 + random() % 8, y * 5 + random() % 8, (x + y) * 2));
    return image;
}

TEST(FixedPalettes, HoldTheirEntries)
{
    const LogicalPalette web = WebSafePalette();
    ASSERT_EQ(web.size(), 216);
    EXPECT_EQ(web[0], qRgb(0, 0, 0));
    // Red is the 36s digit, green the 6s digit and blue the units, each step worth 51: index 51 is
    // (51, 102, 153).
    EXPECT_EQ(web[1 * 36 + 2 * 6 + 3], qRgb(51, 102, 153));
    EXPECT_EQ(web[215], qRgb(255, 255, 255));

    const LogicalPalette grey = GrayScalePalette();
    ASSERT_EQ(grey.size(), 256);
    EXPECT_EQ(grey[77], qRgb(77, 77, 77));

    EXPECT_EQ(MonochromePalette(), (LogicalPalette{qRgb(0, 0, 0), qRgb(255, 255, 255)}));
    EXPECT_EQ(SystemGray4Palette(),
              (LogicalPalette{qRgb(0, 0, 0), qRgb(128, 128, 128), qRgb(192, 192, 192), qRgb(255, 255, 255)}));

    const LogicalPalette stock = StockPalette();
    ASSERT_EQ(stock.size(), 20);
    EXPECT_EQ(stock[0], qRgb(0, 0, 0));
    EXPECT_EQ(stock[7], qRgb(192, 192, 192));
    EXPECT_EQ(stock[19], qRgb(255, 255, 255));

    const LogicalPalette halftone = HalftonePalette();
    ASSERT_EQ(halftone.size(), 256);
    // The halftone palette is the first ten stock colours, then the 216 web colours, then the last
    // ten stock colours.
    EXPECT_EQ(halftone.mid(0, 10), stock.mid(0, 10));
    EXPECT_EQ(halftone.mid(246, 10), stock.mid(10, 10));
    EXPECT_EQ(halftone.mid(10, 216), web);
}

TEST(ArithmeticLookups, AnswerTheirLevels)
{
    TNetscapeColorLookup web;
    EXPECT_EQ(web.PaletteSize, 216);
    struct WebCase {
        int value, index, level;
    };
    // Each case gives the channel value at which the chosen web level changes, e.g. 47 still maps
    // to level 0 while 48 maps to index 1, level 51.
    for (const WebCase c : {WebCase{47, 0, 0}, {48, 1, 51}, {98, 1, 51}, {99, 2, 102}, {251, 4, 204},
                            {252, 5, 255}, {255, 5, 255}}) {
        const Picked p = pick(web, c.value, 0, 0);
        // Red is the most significant digit, so its index is scaled by 36, while blue alone maps
        // straight to its index.
        EXPECT_EQ(p.index, c.index * 36) << c.value;
        EXPECT_EQ(p.red, c.level) << c.value;
        EXPECT_EQ(pick(web, 0, 0, c.value).index, c.index) << c.value;
    }
    EXPECT_EQ(pick(web, 255, 255, 255).index, 215);

    TGrayScaleLookup grey;
    EXPECT_EQ(grey.PaletteSize, 256);
    const Picked white = pick(grey, 255, 255, 255);
    EXPECT_EQ(white.index, 255);
    EXPECT_EQ(white.green, 255);
    // Pure red lands on 76 rather than the plain average 85, so the channels are weighted
    // unequally.
    EXPECT_EQ(pick(grey, 255, 0, 0).index, 76);

    TMonochromeLookup mono;
    EXPECT_EQ(mono.PaletteSize, 2);
    // The monochrome split falls between 127, which answers black, and 128, which answers white.
    EXPECT_EQ(pick(mono, 127, 127, 127).index, 0);
    EXPECT_EQ(pick(mono, 127, 127, 127).red, 0);
    EXPECT_EQ(pick(mono, 128, 128, 128).index, 1);
    EXPECT_EQ(pick(mono, 128, 128, 128).blue, 255);
}

TEST(SlowColorLookup, AgreesWithTheLinearSearchOnEveryPalette)
{
    std::mt19937 random(17);
    struct Named {
        const char *name;
        LogicalPalette palette;
    };
    std::vector<Named> palettes = {
        {"stock", StockPalette()},
        {"halftone", HalftonePalette()},
        {"gray4", SystemGray4Palette()},
        {"mono", MonochromePalette()},
        {"gray256", GrayScalePalette()},
        {"web", WebSafePalette()},
        {"octree", BuildOctreePalette(noisePhoto(random), 256, 8, false)},
        {"octree+system", BuildOctreePalette(noisePhoto(random), 256, 8, true)},
        {"random 256", randomPalette(random, 256)},
        {"random 7", randomPalette(random, 7)},
        {"one entry", LogicalPalette{qRgb(10, 200, 30)}},
        // Equal entries and equal distances: the lowest index must win.
        {"duplicates", LogicalPalette{qRgb(0, 0, 0), qRgb(100, 0, 0), qRgb(0, 0, 0), qRgb(100, 0, 0),
                                      qRgb(50, 0, 0)}},
        {"ties", LogicalPalette{qRgb(10, 10, 10), qRgb(30, 10, 10), qRgb(20, 0, 10), qRgb(20, 20, 10)}},
    };
    for (const Named &named : palettes) {
        TSlowColorLookup lookup(named.palette);
        ASSERT_EQ(lookup.PaletteSize, named.palette.size()) << named.name;
        for (int i = 0; i < 20000; ++i) {
            const uint32_t c = random();
            // Each random word yields one colour from its three low bytes.
            const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
            const int expected = linearNearest(named.palette, r, g, b);
            const Picked p = pick(lookup, r, g, b);
            ASSERT_EQ(p.index, expected) << named.name << " colour " << r << "," << g << "," << b;
            // Besides the index, the returned channels must be exactly those of the chosen entry.
            ASSERT_EQ(qRgb(p.red, p.green, p.blue), named.palette[expected]) << named.name;
        }
        // The tie corner: exactly between entries.
        ASSERT_EQ(pick(lookup, 20, 10, 10).index, linearNearest(named.palette, 20, 10, 10)) << named.name;
    }
}

TEST(SlowColorLookup, TakesAtMost256EntriesAndAnswersNothingForNone)
{
    std::mt19937 random(3);
    TSlowColorLookup big(randomPalette(random, 300));
    // A 300-entry palette is cut to its first 256, and an empty palette gives a size of 0.
    EXPECT_EQ(big.PaletteSize, 256);
    TSlowColorLookup none(LogicalPalette{});
    EXPECT_EQ(none.PaletteSize, 0);
}

} // namespace
