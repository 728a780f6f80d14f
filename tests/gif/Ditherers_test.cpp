#include "gif/Ditherers.h"

#include "gif/ColorLookup.h"
#include "gif/ColorReduction.h"
#include "gif/Palettes.h"

#include <QColor>
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <vector>

namespace {

const char *const KindNames[] = {"nearest", "floyd", "stucki", "sierra", "jajuni", "stevearche", "burkes"};

// Answers one fixed colour and remembers what it was asked.
class FixedLookup {
public:
    explicit FixedLookup(QRgb answer) : answer_(answer) {}
    uint8_t NearestIndex(uint8_t red, uint8_t green, uint8_t blue,
                         uint8_t &outRed, uint8_t &outGreen, uint8_t &outBlue)
    {
        asked.push_back(qRgb(red, green, blue));
        outRed = static_cast<uint8_t>(qRed(answer_));
        outGreen = static_cast<uint8_t>(qGreen(answer_));
        outBlue = static_cast<uint8_t>(qBlue(answer_));
        return 0;
    }
    std::vector<QRgb> asked;

private:
    QRgb answer_;
};

QImage gradient(int width, int height)
{
    QImage image(width, height, QImage::Format_BGR888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / std::max(1, width - 1), y * 255 / std::max(1, height - 1),
                                      (x + y) * 255 / std::max(1, width + height - 2)));
    return image;
}

// Index image of a picture reduced through one ditherer.
QImage reduced(QImage picture, int mode, int kind)
{
    return ReducePalette(picture, mode, kind, 8);
}

TEST(Ditherers, WalkEveryRowSerpentine)
{
    for (int kind = dkNearest; kind <= dkBurkes; ++kind) {
        TNetscapeColorLookup lookup;
        std::vector<int> columns;
        WithDitherer(kind, 4, lookup, [&](auto &d) {
            for (int row = 0; row < 3; ++row) {
                uint8_t r, g, b;
                while (d.Col >= 0 && d.Col < d.RowWidth) {
                    columns.push_back(d.Col * d.Step);
                    d.MapPixel(100, 150, 200, r, g, b);
                }
                d.EndRow();
            }
        });
        EXPECT_EQ(columns, (std::vector<int>{0, 1, 2, 3, -3, -2, -1, 0, 0, 1, 2, 3})) << KindNames[kind];
    }
}

TEST(Ditherers, UnknownKindMakesNoDitherer)
{
    TNetscapeColorLookup lookup;
    bool called = false;
    EXPECT_FALSE(WithDitherer(7, 4, lookup, [&](auto &) { called = true; }));
    EXPECT_FALSE(called);
}

TEST(Ditherers, ColoursOfThePaletteComeOutAsTheNearestDoes)
{
    // Every pixel is a web colour: no error arises, so every kind gives the
    // indices of the plain lookup.
    const LogicalPalette web = WebSafePalette();
    QImage picture(23, 9, QImage::Format_BGR888);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, web[(x * 7 + y * 31) % 216]);
    const QImage nearest = reduced(picture, prWebSafe216, dkNearest);
    for (int kind = dkFloydSteinberg; kind <= dkBurkes; ++kind)
        EXPECT_EQ(reduced(picture, prWebSafe216, kind), nearest) << KindNames[kind];
}

TEST(Ditherers, MidGreyOnBlackAndWhiteIsAMixOnlyWhenDiffused)
{
    QImage grey(16, 16, QImage::Format_BGR888);
    grey.fill(QColor(128, 128, 128));
    const QImage nearest = reduced(grey, prMonochrome, dkNearest);
    const QImage floyd = reduced(grey, prMonochrome, dkFloydSteinberg);
    int nearestWhite = 0, floydWhite = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            nearestWhite += nearest.pixelIndex(x, y);
            floydWhite += floyd.pixelIndex(x, y);
        }
    EXPECT_EQ(nearestWhite, 256);
    EXPECT_GT(floydWhite, 100);
    EXPECT_LT(floydWhite, 156);
}

TEST(Ditherers, ClampedExcessIsNotDiffused)
{
    // Floyd-Steinberg, every pixel answered as (240, 0, 0): the first pixel
    // leaves +10 of red, pushing the second (255) to 259, which clamps; only
    // 255 - 240 = 15 travels on, so the third (0) is asked for 7 (not 8).
    FixedLookup lookup(qRgb(240, 0, 0));
    TFloydSteinbergDitherer<FixedLookup> floyd(3, lookup);
    uint8_t r, g, b;
    floyd.MapPixel(250, 0, 0, r, g, b);
    floyd.MapPixel(255, 0, 0, r, g, b);
    floyd.MapPixel(0, 0, 0, r, g, b);
    ASSERT_EQ(lookup.asked.size(), 3u);
    EXPECT_EQ(qRed(lookup.asked[1]), 255);
    EXPECT_EQ(qRed(lookup.asked[2]), 7);
}

TEST(Ditherers, ZeroErrorStillMovesTheFloydSteinbergErrors)
{
    // Everything is answered as (240, 0, 0). Row 0: the first pixel leaves an
    // error of 10, the second is exact. Its step must still move the pending
    // error (5 * 10 below the first pixel) on, so that the row end stores
    // 1 * 10, not 5 * 10, where the walk back picks it up.
    FixedLookup lookup(qRgb(240, 0, 0));
    TFloydSteinbergDitherer<FixedLookup> floyd(2, lookup);
    uint8_t r, g, b;
    floyd.MapPixel(250, 0, 0, r, g, b);
    floyd.MapPixel(236, 0, 0, r, g, b); // 236 + (7 * 10 + 8) / 16 = 240: exact
    floyd.EndRow();
    floyd.MapPixel(100, 0, 0, r, g, b);
    floyd.MapPixel(100, 0, 0, r, g, b);
    ASSERT_EQ(lookup.asked.size(), 4u);
    EXPECT_EQ(qRed(lookup.asked[1]), 240);
    EXPECT_EQ(qRed(lookup.asked[2]), 100);
    EXPECT_EQ(qRed(lookup.asked[3]), 100 + (10 + 7 * (100 - 240) + 8) / 16); // 40; 43 with a skipped step
}

TEST(Ditherers, SingleColumnAndSingleRowStayInsideTheirRows)
{
    for (int kind = dkNearest; kind <= dkBurkes; ++kind)
        for (const QSize size : {QSize(1, 9), QSize(9, 1), QSize(2, 2)}) {
            const QImage out = reduced(gradient(size.width(), size.height()), prMonochrome, kind);
            ASSERT_EQ(out.size(), size) << KindNames[kind];
        }
}

// Each kind on a small gradient reduced to the twenty static colours. The
// expected index images were made once, looked at, and kept beside this test;
// QX_UPDATE_GOLDEN=1 writes them again.
TEST(Ditherers, EachKindGivesItsReviewedPattern)
{
    const QString folder = QStringLiteral(GIF_TEST_DIR "/golden/");
    const bool update = qEnvironmentVariableIsSet("QX_UPDATE_GOLDEN");
    for (int kind = dkNearest; kind <= dkBurkes; ++kind) {
        const QImage out = reduced(gradient(40, 24), prSystem20, kind);
        const QString file = folder + "dither_" + KindNames[kind] + ".png";
        if (update) {
            QDir().mkpath(folder);
            QImage small = out;
            small.setColorTable(out.colorTable().mid(0, 20));
            ASSERT_TRUE(small.save(file)) << file.toStdString();
            continue;
        }
        const QImage expected(file);
        ASSERT_FALSE(expected.isNull()) << file.toStdString();
        ASSERT_EQ(expected.size(), out.size());
        int differing = 0;
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                differing += expected.pixel(x, y) != out.pixel(x, y);
        EXPECT_EQ(differing, 0) << KindNames[kind];
    }
}

} // namespace
