/*
 * Tests TRegion against QRegion as the oracle: polygons under both fill rules, rectangle lists,
 * the set operations, and golden rows of spans for ellipses and rounded rectangles. TRegion keeps
 * its pixels as bands, each a Top, a Bottom and Spans read as left/right pairs. Disagreement
 * compares the two pixel by pixel inside a box, ToQRegion rebuilds a QRegion from the bands, and
 * Rows flattens the bands into one span list per pixel row. The last test checks TComplexRegion,
 * which collects rectangles in a flat byte buffer before building a region from them.
 */
#include "effects/ComplexRegion.h"
#include "effects/Region.h"

#include <QPolygon>
#include <QRegion>

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

// Pixels where the two regions disagree inside the box, as text for a report.
std::string Disagreement(const TRegion &mine, const QRegion &oracle, const QRect &box)
{
    std::string out;
    // Every disagreeing pixel is counted, but only the first ten are written out, so a bad region
    // gives a short report. An empty string means the two regions agree everywhere in the box.
    int shown = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (mine.contains(x, y) != oracle.contains(QPoint(x, y)) && shown++ < 10)
                out += "(" + std::to_string(x) + "," + std::to_string(y) + ") ";
    return out;
}

QRegion ToQRegion(const TRegion &region)
{
    QRegion out;
    // Spans come in pairs with the right end excluded, as does Bottom. For example, spans {2, 5}
    // in a band from 1 to 3 become QRect(2, 1, 3, 2).
    for (const auto &band : region.bands())
        for (size_t i = 0; i < band.Spans.size(); i += 2)
            out += QRect(band.Spans[i], band.Top, band.Spans[i + 1] - band.Spans[i], band.Bottom - band.Top);
    return out;
}

std::vector<std::vector<int>> Rows(const TRegion &region)
{
    std::vector<std::vector<int>> rows;
    const TRect b = region.bounds();
    // One entry per pixel row of the bounds; a row that no band covers stays an empty vector.
    for (int y = b.Top; y < b.Bottom; ++y) {
        std::vector<int> row;
        for (const auto &band : region.bands())
            if (y >= band.Top && y < band.Bottom)
                row = band.Spans;
        rows.push_back(row);
    }
    return rows;
}

TRegion RandomRects(std::mt19937 &gen, int n)
{
    // Coordinates are drawn in any order, so some rectangles come out empty or inverted, and
    // FromRects has to drop them.
    std::uniform_int_distribution<int> coord(-10, 40);
    std::vector<TRect> rects;
    for (int i = 0; i < n; ++i)
        rects.push_back({coord(gen), coord(gen), coord(gen), coord(gen)});
    return TRegion::FromRects(rects);
}

// The oracle is built from the region's own bands, so the combination test checks the set
// operations rather than how the region was built.
QRegion OracleRects(const TRegion &region) { return ToQRegion(region); }

} // namespace

TEST(TRegion, PolygonsMatchTheOracleUnderBothFillRules)
{
    std::mt19937 gen(19);
    std::uniform_int_distribution<int> coord(-15, 60);
    std::uniform_int_distribution<int> vertexCount(3, 9);
    // The box, -20 to 69 on both axes, covers every drawn coordinate (-15 to 60) with a margin, so
    // pixels just outside each polygon are checked too.
    const QRect box(-20, -20, 90, 90);
    for (int round = 0; round < 400; ++round) {
        const int n = vertexCount(gen);
        std::vector<TPoint> points;
        QPolygon polygon;
        for (int i = 0; i < n; ++i) {
            const TPoint p{coord(gen), coord(gen)};
            points.push_back(p);
            polygon << QPoint(p.X, p.Y);
        }
        // Rounds alternate between the two fill rules; Alternate is compared with Qt's odd-even
        // fill.
        const bool winding = round % 2 == 0;
        const TRegion mine =
            TRegion::FromPolygon(points, winding ? TFillRule::Winding : TFillRule::Alternate);
        const QRegion oracle(polygon, winding ? Qt::WindingFill : Qt::OddEvenFill);
        ASSERT_EQ(Disagreement(mine, oracle, box), "") << "polygon " << round << " winding " << winding;
    }
}

TEST(TRegion, WindingFillsWhatAlternateLeavesOpen)
{
    // A five-pointed star drawn in one stroke: its centre is wound twice.
    const std::vector<TPoint> star{{20, 0}, {32, 38}, {0, 14}, {40, 14}, {8, 38}};
    const TRegion winding = TRegion::FromPolygon(star, TFillRule::Winding);
    const TRegion alternate = TRegion::FromPolygon(star, TFillRule::Alternate);
    // (20, 22) lies in the inner pentagon, which the stroke winds around twice, so only the
    // winding rule fills it.
    EXPECT_TRUE(winding.contains(20, 22));
    EXPECT_FALSE(alternate.contains(20, 22));
    // (20, 5) lies in the top point, wound once, so both rules fill it.
    EXPECT_TRUE(alternate.contains(20, 5));
}

TEST(TRegion, RectangleListsAndCombinationsMatchTheOracle)
{
    std::mt19937 gen(7);
    const QRect box(-15, -15, 60, 60);
    for (int round = 0; round < 200; ++round) {
        const TRegion a = RandomRects(gen, 1 + round % 6);
        // Every third round combines the rectangles with a fixed triangle, so the operations also
        // meet bands that came from a polygon.
        const TRegion b = round % 3 == 0 ? TRegion::FromPolygon({{0, 0}, {30, 5}, {10, 35}}, TFillRule::Winding)
                                         : RandomRects(gen, 1 + round % 4);
        const QRegion qa = OracleRects(a), qb = OracleRects(b);
        ASSERT_EQ(Disagreement(a.united(b), qa.united(qb), box), "") << round;
        ASSERT_EQ(Disagreement(a.intersected(b), qa.intersected(qb), box), "") << round;
        ASSERT_EQ(Disagreement(a.xored(b), qa.xored(qb), box), "") << round;
        ASSERT_EQ(Disagreement(a.subtracted(b), qa.subtracted(qb), box), "") << round;
        ASSERT_EQ(Disagreement(a.translated(3, -4), qa.translated(3, -4), box), "") << round;
        // One set of pixels has one representation.
        ASSERT_EQ(a.united(b), b.united(a)) << round;
        // Inclusion and exclusion: for example, areas 10 and 6 overlapping in 2 must unite to 14.
        ASSERT_EQ(a.united(b).area(), a.area() + b.area() - a.intersected(b).area()) << round;
    }
}

TEST(TRegion, RectangleListIgnoresEmptyAndInvertedRectangles)
{
    // Rectangles are {Left, Top, Right, Bottom}. {5,5,5,9} has no width and {8,2,3,6} is inverted,
    // so both are dropped, while the overlapping {0,0,2,1} and {1,0,4,1} merge into one.
    const TRegion r = TRegion::FromRects({{5, 5, 5, 9}, {8, 2, 3, 6}, {0, 0, 2, 1}, {1, 0, 4, 1}});
    EXPECT_EQ(r, TRegion(TRect{0, 0, 4, 1}));
    // Inverted corners make a rectangle empty here, while FromEllipse below reorders them.
    EXPECT_TRUE(TRegion::FromRects({{3, 3, 1, 1}}).isEmpty());
}

TEST(TRegion, EllipsesFollowTheGoldenSpans)
{
    using Spans = std::vector<std::vector<int>>;
    struct Case {
        const char *name;
        TRegion region;
        TRect bounds;
        Spans rows;
    };
    // Each row is {left, right} with the right end excluded. For a circle of 5 the top and bottom
    // rows keep only 1 to 3, and a corner ellipse larger than the rectangle gives the same shape
    // as a circle of 5.
    const Case cases[] = {
        {"circle 5", TRegion::FromEllipse(0, 0, 5, 5), {0, 0, 5, 5},
         {{1, 4}, {0, 5}, {0, 5}, {0, 5}, {1, 4}}},
        {"ellipse 4x3", TRegion::FromEllipse(10, 20, 14, 23), {10, 20, 14, 23}, {{11, 13}, {10, 14}, {11, 13}}},
        {"corners given inverted", TRegion::FromEllipse(14, 23, 10, 20), {10, 20, 14, 23},
         {{11, 13}, {10, 14}, {11, 13}}},
        {"circle 8", TRegion::FromEllipse(0, 0, 8, 8), {0, 0, 8, 8},
         {{2, 6}, {1, 7}, {0, 8}, {0, 8}, {0, 8}, {0, 8}, {1, 7}, {2, 6}}},
        {"round rectangle", TRegion::FromRoundRect(0, 0, 10, 6, 4, 4), {0, 0, 10, 6},
         {{1, 9}, {0, 10}, {0, 10}, {0, 10}, {0, 10}, {1, 9}}},
        {"corner ellipse reduced to the rectangle", TRegion::FromRoundRect(0, 0, 5, 5, 50, 90), {0, 0, 5, 5},
         {{1, 4}, {0, 5}, {0, 5}, {0, 5}, {1, 4}}},
        {"corner below 2 pixels", TRegion::FromRoundRect(0, 0, 3, 2, 1, 8), {0, 0, 3, 2}, {{0, 3}, {0, 3}}},
        {"one pixel wide", TRegion::FromEllipse(4, 0, 5, 3), {4, 0, 5, 3}, {{4, 5}, {4, 5}, {4, 5}}},
    };
    for (const Case &c : cases) {
        const TRect b = c.region.bounds();
        EXPECT_EQ((std::vector<int>{b.Left, b.Top, b.Right, b.Bottom}),
                  (std::vector<int>{c.bounds.Left, c.bounds.Top, c.bounds.Right, c.bounds.Bottom}))
            << c.name;
        EXPECT_EQ(Rows(c.region), c.rows) << c.name;
    }
    // A zero-width ellipse has no pixels at all.
    EXPECT_TRUE(TRegion::FromEllipse(0, 0, 0, 5).isEmpty());
}

TEST(TRegion, LargeRoundRectangleKeepsItsStraightSides)
{
    // Wider than its corner ellipse: the top row is flat between the corners.
    const TRegion r = TRegion::FromRoundRect(0, 0, 100, 40, 20, 20);
    // With a 20 x 20 corner ellipse the corner pixel is cut, but by x = 10 the top row is filled,
    // and it stays filled through x = 89.
    EXPECT_FALSE(r.contains(0, 0));
    EXPECT_TRUE(r.contains(10, 0));
    EXPECT_TRUE(r.contains(89, 0));
    EXPECT_FALSE(r.contains(99, 39));
    EXPECT_TRUE(r.contains(0, 20));
    // Right and Bottom are excluded: x = 100 and y = 40 lie outside the 100 x 40 shape.
    EXPECT_FALSE(r.contains(100, 20));
    EXPECT_FALSE(r.contains(50, 40));
}

TEST(TComplexRegion, KeepsTheRectangleListLayoutAndGrowsBy500)
{
    TComplexRegion builder;
    // A new builder holds no buffer, and building from it gives an empty region.
    EXPECT_EQ(builder.Data(), nullptr);
    EXPECT_TRUE(builder.CreateRegion().isEmpty());
    for (int i = 0; i < 1001; ++i)
        builder.AddRect(i, 2 * i, i + 1, 2 * i + 1);
    // Capacity grows in steps of 500, so the 1001st rectangle takes it from 1000 to 1500.
    EXPECT_EQ(builder.Capacity(), 1500);
    EXPECT_EQ(builder.Count(), 1001);
    // 16 bytes per reserved slot plus 36, counted over the whole capacity and not just the
    // rectangles in use.
    EXPECT_EQ(builder.DataSize(), 36u + 16u * 1500u);
    const TRegion region = builder.CreateRegion();
    const uint8_t *data = builder.Data();
    auto at = [data](size_t offset) {
        int32_t v;
        std::memcpy(&v, data + offset, 4);
        return v;
    };
    // The header fields read 32, 1, the count and 16, followed by the bounding box, which here
    // reaches 1001, 2001 from the last rectangle.
    EXPECT_EQ(at(0), 32);
    EXPECT_EQ(at(4), 1);
    EXPECT_EQ(at(8), 1001);
    EXPECT_EQ(at(12), 16);
    EXPECT_EQ((std::vector<int>{at(16), at(20), at(24), at(28)}), (std::vector<int>{0, 0, 1001, 2001}));
    // The first and the last rectangle, kept across both growths.
    EXPECT_EQ((std::vector<int>{at(32), at(36), at(40), at(44)}), (std::vector<int>{0, 0, 1, 1}));
    // Rectangle i starts at 32 + 16 * i, so the 1001st (i = 1000) starts 16000 bytes after the
    // first.
    EXPECT_EQ((std::vector<int>{at(32 + 16000), at(36 + 16000), at(40 + 16000), at(44 + 16000)}),
              (std::vector<int>{1000, 2000, 1001, 2001}));
    // The one-pixel rectangles never overlap, so the area equals their count.
    EXPECT_EQ(region.area(), 1001);
    EXPECT_TRUE(region.contains(500, 1000));

    builder.Clear();
    EXPECT_EQ(builder.Capacity(), 0);
    // Clear resets the bounds to the integer extremes, which any real coordinate lowers or raises.
    EXPECT_EQ(builder.Bounds().Left, 2147483647);
    EXPECT_EQ(builder.Bounds().Right, -2147483647);
}
