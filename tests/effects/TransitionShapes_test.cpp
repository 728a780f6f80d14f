// Styles 58 to 176 checked against hand-worked frames: the numbers in the
// comments are worked out from the style's geometry, not read off the code.
#include "common/Random.h"
#include "effects/EffectTable.h"
#include "effects/TransitionShapes.h"

#include "TaggedPictures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace {

struct Frame {
    int w = 0, h = 0;
    TWorkBitmap display;
    uint32_t at(int x, int y) const { return reinterpret_cast<const uint32_t *>(display.Pixels.constScanLine(y))[x]; }
    bool isNew(int x, int y) const { return at(x, y) == (kNew | uint32_t(y * w + x)); }
    bool isOld(int x, int y) const { return at(x, y) == (kOld | uint32_t(y * w + x)); }
    int64_t newCount() const
    {
        int64_t n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                n += isNew(x, y);
        return n;
    }
};

Frame Render(int style, int w, int h, int percent, uint32_t key = 20, const TWorkBitmap *oldPicture = nullptr,
             const TWorkBitmap *newPicture = nullptr)
{
    Frame frame{w, h, oldPicture ? *oldPicture : Picture(w, h, kOld)};
    TWorkBitmap image = newPicture ? *newPicture : Picture(w, h, kNew);
    image.ShowKey = key;
    frame.display.ShowKey = key;
    frame.display.Random.setSeed(key);
    int x = 0, y = 0;
    ProgressExtents(w, h, percent, x, y);
    EffectProc(style)(frame.display, image, w, h, x, y, percent);
    return frame;
}

} // namespace

TEST(TransitionShapes, DiagonalRevealAtHalfCoversTheUpperLeftHalf)
{
    // 400 x 300 at 50 %: X = 200, Y = 150, the triangle (0, 0), (400, 0),
    // (0, 300). Row y holds the pixels left of 400 (300 - y) / 300, rounded up.
    const Frame frame = Render(110, 400, 300, 50);
    int64_t expected = 0;
    for (int y = 0; y < 300; ++y) {
        const int right = (400 * (300 - y) + 299) / 300;
        expected += right;
        EXPECT_TRUE(frame.isNew(right - 1, y)) << y;
        if (right < 400) {
            EXPECT_TRUE(frame.isOld(right, y)) << y;
        }
    }
    EXPECT_EQ(frame.newCount(), expected);
}

TEST(TransitionShapes, CurvedRevealTipLeadsItsEnds)
{
    // Style 58: the middle row is covered up to the tip at 2X, the top and
    // bottom rows only once 2X passes the width.
    const Frame early = Render(58, 400, 300, 30); // X = 120
    EXPECT_TRUE(early.isNew(0, 150));
    EXPECT_TRUE(early.isNew(237, 150));
    EXPECT_TRUE(early.isOld(241, 150));
    for (int x = 0; x < 400; ++x)
        ASSERT_TRUE(early.isOld(x, 0)) << x;
    const Frame late = Render(58, 400, 300, 70); // X = 280: ends near 2X - W = 160
    EXPECT_TRUE(late.isNew(0, 0));
    // The top row samples pixel centres half a row inside the end, about 32
    // columns beyond it.
    EXPECT_TRUE(late.isNew(185, 0));
    EXPECT_TRUE(late.isOld(200, 0));
    EXPECT_TRUE(late.isNew(399, 150));
}

TEST(TransitionShapes, EllipticRevealInStartsWithTheOldPictureEverywhere)
{
    // Style 85 at 1 %: the rounded rectangle (X - cx, Y - cy, 3cx - X, 3cy - Y)
    // with a corner ellipse of 9/5 its half-size still holds the frame's
    // corners, so the exclusive or with the frame leaves nothing new yet.
    EXPECT_EQ(Render(85, 400, 300, 1).newCount(), 0);
    const Frame half = Render(85, 400, 300, 50);
    EXPECT_TRUE(half.isNew(0, 0));
    EXPECT_TRUE(half.isOld(200, 150));
}

TEST(TransitionShapes, BarsFillEvenBarsFirst)
{
    // 400 x 300: bars 7 high (300 div 50 + 1). At 50 % (2X = W) styles 60 and
    // 61 have every even bar complete and every odd bar untouched.
    for (int style : {60, 61}) {
        const Frame frame = Render(style, 400, 300, 50);
        for (int y = 0; y < 300; ++y) {
            const bool even = (y / 7) % 2 == 0;
            for (int x : {0, 199, 399})
                ASSERT_EQ(frame.isNew(x, y), even) << style << " " << x << "," << y;
        }
    }
    // Style 62 at 75 % (2X = 600): even bars complete, odd bars filled from
    // the right edge back to about half the width (2W - 2X = 200).
    const Frame bounce = Render(62, 400, 300, 75);
    EXPECT_TRUE(bounce.isNew(0, 0));
    EXPECT_TRUE(bounce.isOld(0, 7));
    EXPECT_TRUE(bounce.isOld(199, 7));
    EXPECT_TRUE(bounce.isNew(200, 7));
    EXPECT_TRUE(bounce.isNew(399, 7));
    // Style 64 at 50 %: odd bars from the left to the middle, even bars from
    // the middle to the right.
    const Frame both = Render(64, 400, 300, 50);
    EXPECT_TRUE(both.isNew(0, 7));
    EXPECT_TRUE(both.isNew(199, 7));
    EXPECT_TRUE(both.isOld(200, 7));
    EXPECT_TRUE(both.isOld(199, 0));
    EXPECT_TRUE(both.isNew(200, 0));
}

TEST(TransitionShapes, BlindSlatsSitOnTheirCentreLines)
{
    // Style 137 on a 400-wide frame: n = 11, slats centred at 11, 33, ..., 385,
    // 407, each 2 MulDiv(11, 50, 100) = 12 wide at 50 %.
    const Frame frame = Render(137, 400, 100, 50);
    for (int c = 11; c - 11 < 400; c += 22)
        for (int x = c - 6; x < c + 6 && x < 400; ++x)
            ASSERT_TRUE(frame.isNew(x, 50)) << x;
    EXPECT_TRUE(frame.isOld(17, 50));
    EXPECT_TRUE(frame.isOld(26, 50));
    EXPECT_TRUE(frame.isOld(399, 50)); // the slat centred at 407 starts at 401
    EXPECT_EQ(frame.newCount(), int64_t(100) * 18 * 12);
}

TEST(TransitionShapes, UnevenBlindsAndRectanglesNeedAnExtent)
{
    // Style 139 at 1 % on a 40-wide frame: X = 0, nothing drawn. Styles 146 and
    // 147 on a frame less than 20 pixels high never draw.
    EXPECT_EQ(Render(139, 40, 30, 1).newCount(), 0);
    // Styles 148 and 149 likewise on a frame less than 20 pixels wide.
    for (int percent = 1; percent <= 99; ++percent) {
        for (int style : {146, 147})
            ASSERT_EQ(Render(style, 200, 19, percent).newCount(), 0) << style << " " << percent;
        for (int style : {148, 149})
            ASSERT_EQ(Render(style, 19, 200, percent).newCount(), 0) << style << " " << percent;
    }
    EXPECT_GT(Render(146, 200, 20, 50).newCount(), 0);
    EXPECT_GT(Render(148, 20, 200, 50).newCount(), 0);
}

TEST(TransitionShapes, SweepsLagOneStepBehindThePercent)
{
    // The pie's last arc point lies one step before the end angle: at 1 % the
    // pie is a line and shows nothing; at 25 % it spans 24 x 3.6 = 86.4 degrees.
    EXPECT_EQ(Render(144, 400, 300, 1).newCount(), 0);
    const Frame clockwise = Render(144, 400, 300, 25);
    EXPECT_TRUE(clockwise.isNew(200 + 100, 150 - 30)); // about 73 degrees from 12 o'clock
    EXPECT_TRUE(clockwise.isOld(200 + 100, 150 + 5));  // past 90 degrees
    EXPECT_TRUE(clockwise.isOld(200 - 100, 150 - 30));
    const Frame anticlockwise = Render(145, 400, 300, 25);
    EXPECT_TRUE(anticlockwise.isNew(200 - 100, 150 - 30));
    EXPECT_TRUE(anticlockwise.isOld(200 + 100, 150 - 30));
}

TEST(TransitionShapes, RotatingRectangleTurnsOneWayPerShow)
{
    // Style 150 at 25 %: the 100 x 75 rectangle turned a quarter stands 75 wide
    // and 100 high about the centre, whichever way it turns.
    for (uint32_t key : {20u, 21u}) {
        const Frame frame = Render(150, 400, 300, 25, key);
        EXPECT_TRUE(frame.isNew(200, 150 - 45)) << key;
        EXPECT_TRUE(frame.isOld(200 - 45, 150)) << key;
        EXPECT_TRUE(frame.isNew(200 - 30, 150)) << key;
    }
    // At 10 % (36 degrees) the top-most corner is the one that was top-left
    // when it turns clockwise (even key), the top-right one otherwise.
    auto topRowCentreX = [](const Frame &frame) {
        for (int y = 0; y < frame.h; ++y) {
            int64_t sum = 0, n = 0;
            for (int x = 0; x < frame.w; ++x)
                if (frame.isNew(x, y))
                    sum += x, ++n;
            if (n)
                return int(sum / n);
        }
        return -1;
    };
    EXPECT_LT(topRowCentreX(Render(150, 400, 300, 10, 20)), 200);
    EXPECT_GT(topRowCentreX(Render(150, 400, 300, 10, 21)), 200);
}

TEST(TransitionShapes, ZigzagStartsAsAThinBandAroundTheMiddle)
{
    // Style 162 at 1 % on 400 x 300: A = 30, m = 1: a band about 2 pixels thick
    // zigzagging within 30 + 1 rows of the middle.
    const Frame frame = Render(162, 400, 300, 1);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            if (frame.isNew(x, y)) {
                ASSERT_LE(std::abs(y - 150), 32) << x << "," << y;
            }
    EXPECT_GT(frame.newCount(), 600);
    EXPECT_LT(frame.newCount(), 1000);
}

TEST(TransitionShapes, FadeRoundsTowardsMinusInfinityAndKeepsTheFourthByte)
{
    TWorkBitmap oldPicture(2, 1), newPicture(2, 1);
    auto *o = reinterpret_cast<uint32_t *>(oldPicture.Pixels.scanLine(0));
    auto *n = reinterpret_cast<uint32_t *>(newPicture.Pixels.scanLine(0));
    o[0] = 0x11000000; // blue, green, red 0 fading to 255
    n[0] = 0x22FFFFFF;
    o[1] = 0x33FFFFFF; // and 255 fading to 0
    n[1] = 0x44000000;
    const Frame frame = Render(119, 2, 1, 50, 20, &oldPicture, &newPicture);
    EXPECT_EQ(frame.at(0, 0), 0x117F7F7Fu);
    EXPECT_EQ(frame.at(1, 0), 0x337F7F7Fu);
}

TEST(TransitionShapes, PixelateZoomsIntoTheBlendedCentreAtHalf)
{
    // 400 x 300 at 50 %: f = 98, mx = 196, my = 147, an 8 x 6 cell stretched
    // to (-392, -294) with size 1184 x 888: blocks of 148 x 148. The block
    // holding columns 52..199 and rows 2..149 shows the cell's pixel (199,
    // 149) blended into the old picture (both pictures share their colour
    // bytes here and the blend keeps the old fourth byte).
    const Frame frame = Render(168, 400, 300, 50);
    const uint32_t block = frame.at(52, 2);
    EXPECT_EQ(block, kOld | uint32_t(149 * 400 + 199));
    for (int y = 2; y < 150; ++y)
        for (int x = 52; x < 200; ++x)
            ASSERT_EQ(frame.at(x, y), block) << x << "," << y;
    EXPECT_NE(frame.at(51, 2), block);
    EXPECT_NE(frame.at(52, 1), block);
    EXPECT_NE(frame.at(200, 2), block);
    EXPECT_NE(frame.at(52, 150), block);
}

TEST(TransitionShapes, PixelateZoomsIntoOnePictureAwayFromTheMiddle)
{
    // 40 %: no blend, only old pixels; 60 %: only new ones.
    for (auto [percent, tag] : {std::pair{40, kOld}, {60, kNew}}) {
        const Frame frame = Render(168, 120, 90, percent);
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 120; ++x)
                ASSERT_EQ(frame.at(x, y) & 0xFF000000, tag) << percent << "% " << x << "," << y;
    }
}

TEST(TransitionShapes, RandomPatternsStayFixedThroughAShow)
{
    // Dissolve, random bars and random squares: a pixel shown at 30 % is
    // shown at 60 % of the same show; about Percent in a hundred are new.
    for (int style : {128, 169, 170, 171}) {
        const Frame early = Render(style, 200, 150, 30, 7);
        const Frame later = Render(style, 200, 150, 60, 7);
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x)
                if (early.isNew(x, y)) {
                    ASSERT_TRUE(later.isNew(x, y)) << style << " " << x << "," << y;
                }
        EXPECT_NEAR(double(later.newCount()) / (200 * 150), 0.6, 0.15) << style;
        // Another show draws another pattern.
        const Frame otherShow = Render(style, 200, 150, 30, 8);
        int differences = 0;
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x)
                differences += otherShow.isNew(x, y) != early.isNew(x, y);
        EXPECT_GT(differences, 0) << style;
    }
    const double dissolved = double(Render(169, 200, 150, 1, 7).newCount()) / (200 * 150);
    EXPECT_GT(dissolved, 0.005);
    EXPECT_LT(dissolved, 0.015);
}

TEST(TransitionShapes, RandomBarsMoveWholeRowsOrColumns)
{
    const Frame rows = Render(170, 60, 40, 50, 9);
    for (int y = 0; y < 40; ++y)
        for (int x = 1; x < 60; ++x)
            ASSERT_EQ(rows.isNew(x, y), rows.isNew(0, y)) << x << "," << y;
    const Frame columns = Render(171, 60, 40, 50, 9);
    for (int x = 0; x < 60; ++x)
        for (int y = 1; y < 40; ++y)
            ASSERT_EQ(columns.isNew(x, y), columns.isNew(x, 0)) << x << "," << y;
}

TEST(TransitionShapes, ChannelMixBringsTheChannelsOneAfterAnother)
{
    // Old picture black, new one white: at 33 % one channel is complete and
    // the other two untouched, at 66 % two; the order stays through a show.
    TWorkBitmap black(8, 4), white(8, 4);
    black.Pixels.fill(0xFF000000u);
    white.Pixels.fill(0xFFFFFFFFu);
    auto channels = [&](int percent, uint32_t key) {
        return Render(172, 8, 4, percent, key, &black, &white).at(3, 2) & 0xFFFFFF;
    };
    for (uint32_t key = 1; key <= 6; ++key) {
        const uint32_t one = channels(33, key);
        const uint32_t two = channels(66, key);
        EXPECT_TRUE(one == 0xFF || one == 0xFF00 || one == 0xFF0000) << std::hex << one;
        EXPECT_EQ(two & one, one) << key;
        EXPECT_TRUE(two == 0xFFFF || two == 0xFF00FF || two == 0xFFFF00) << std::hex << two;
        // At 17 % the first channel has weight MulDiv(256, 17, 33) = 132: 255 x 132 >> 8 = 0x83.
        EXPECT_EQ(channels(17, key), (one / 0xFF) * 0x83) << key;
    }
}

TEST(TransitionShapes, PushesAndSlideOutsMoveTheOldImageAsItWas)
{
    // 400 x 300 at 25 %: X = 100, Y = 75. Expected frame as (picture tag,
    // place) per frame pixel.
    struct Case {
        int style;
        std::function<uint32_t(int, int)> expected;
    };
    const int w = 400, h = 300;
    auto old = [&](int x, int y) { return kOld | uint32_t(y * w + x); };
    auto nu = [&](int x, int y) { return kNew | uint32_t(y * w + x); };
    // Squeezed target column j of 300 reads column floor((2j + 1) 400 / 600).
    auto squeezed = [](int j, int from, int to) { return int((2 * int64_t(j) + 1) * from / (2 * to)); };
    const Case cases[] = {
        {129, [&](int x, int y) { return x < 100 ? nu(x + 300, y) : old(x - 100, y); }},
        {130, [&](int x, int y) { return x < 300 ? old(x + 100, y) : nu(x - 300, y); }},
        {131, [&](int x, int y) { return x < 100 ? nu(x + 300, y) : old(squeezed(x - 100, 400, 300), y); }},
        {132, [&](int x, int y) { return x < 300 ? old(squeezed(x, 400, 300), y) : nu(x - 300, y); }},
        {133, [&](int x, int y) { return y < 75 ? nu(x, y + 225) : old(x, y - 75); }},
        {134, [&](int x, int y) { return y < 225 ? old(x, y + 75) : nu(x, y - 225); }},
        {135, [&](int x, int y) { return y < 75 ? nu(x, y + 225) : old(x, squeezed(y - 75, 300, 225)); }},
        {136, [&](int x, int y) { return y < 225 ? old(x, squeezed(y, 300, 225)) : nu(x, y - 225); }},
        {173, [&](int x, int y) { return x < 100 ? nu(x, y) : old(x - 100, y); }},
        {174, [&](int x, int y) { return x < 300 ? old(x + 100, y) : nu(x, y); }},
        {175, [&](int x, int y) { return y < 75 ? nu(x, y) : old(x, y - 75); }},
        {176, [&](int x, int y) { return y < 225 ? old(x, y + 75) : nu(x, y); }},
    };
    for (const Case &c : cases) {
        const Frame frame = Render(c.style, w, h, 25);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(frame.at(x, y), c.expected(x, y)) << "style " << c.style << " at " << x << "," << y;
    }
}

TEST(TransitionShapes, PivotShowsAThinWedgeFirst)
{
    // Style 120 at 1 %: the new picture turned by 89.1 degrees about a point
    // just beyond the bottom-left corner shows only along the left edge,
    // widest at the top.
    const Frame frame = Render(120, 400, 300, 1);
    auto newInRow = [&](int y) {
        int n = 0;
        for (int x = 0; x < 400; ++x)
            n += (frame.at(x, y) & 0xFF000000) == kNew;
        return n;
    };
    EXPECT_GT(newInRow(0), newInRow(299));
    EXPECT_GE(newInRow(0), 1);
    EXPECT_LE(newInRow(0), 6);
    EXPECT_EQ(frame.at(399, 0) & 0xFF000000, kOld);
}

TEST(TransitionShapes, NoStyleTouchesTheProcessGenerator)
{
    // Patterns fixed for a show come from the show's key, fresh ones from the
    // display's own stream: the shared generator is neither drawn from nor
    // reseeded, whatever thread renders.
    SetRandSeed(4242);
    for (int style = 58; style <= 176; ++style)
        for (int percent : {1, 30, 50, 99})
            Render(style, 50, 40, percent);
    EXPECT_EQ(RandSeed(), 4242u);
}

// The sweep over all shapes gives the region that joining them pair by pair
// gives: overlapping, touching (side by side and one above the other),
// nested, disjoint and empty shapes, in any order.
TEST(UniteAll, EqualsTheUnionPairByPair)
{
    const std::vector<TRegion> shapes{
        Triangle({0, 0}, {40, 0}, {0, 30}),
        TRegion(TRect{30, 5, 60, 25}),
        TRegion(TRect{60, 5, 70, 25}),  // touches the one before on its right
        TRegion(TRect{30, 25, 60, 40}), // touches it from below
        TRegion(TRect{35, 10, 45, 20}), // inside
        Polygon({{80, 0}, {90, 10}, {80, 20}, {70, 10}}),
        TRegion(TRect{5, 50, 5, 60}),   // empty
        TRegion(TRect{-10, 45, 100, 46}),
        TRegion::FromEllipse(20, 30, 90, 70),
    };
    for (size_t first = 0; first < shapes.size(); ++first) {
        std::vector<TRegion> rotated(shapes.begin() + long(first), shapes.end());
        rotated.insert(rotated.end(), shapes.begin(), shapes.begin() + long(first));
        TRegion expected;
        for (const TRegion &shape : rotated)
            expected = expected.united(shape);
        EXPECT_EQ(UniteAll(rotated), expected) << "starting at shape " << first;
    }
    EXPECT_TRUE(UniteAll({}).isEmpty());
    EXPECT_EQ(UniteAll({shapes[1]}), shapes[1]);
}
