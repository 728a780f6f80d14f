/*
 * Tests the fixed-point helpers, the column and row shading, the rectangle blend, bitmap and point
 * rotation, and the region builders that shape each transition frame. Gray and Numbered build
 * 32-bit pictures, and At reads their raw words back. Numbered gives each pixel its own value, so
 * a pixel read from the wrong place shows up. The region tests that use randomness take a seeded
 * LocalRandom, and two generators with the same seed must yield equal regions. The last two tests
 * check every byte and every pixel against a formula worked out inside the test.
 */
#include "effects/TransitionProc.h"
#include "effects/TransitionToolkit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// All three channels carry the same level, so a test can read whichever channel it likes and
// expect the same subtraction in each.
QImage Gray(int w, int h, int level)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(qRgb(level, level, level));
    return image;
}

// Writes raw words rather than going through setPixel: pixel (3, 2) holds 2 * 65536 + 3 = 131075.
// Each value stays distinct while x is below 65536.
QImage Numbered(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reinterpret_cast<uint32_t *>(image.scanLine(y))[x] = uint32_t(y * 65536 + x);
    return image;
}

// Reads the stored word without conversion, so it can be compared directly with the values
// Numbered wrote.
uint32_t At(const QImage &image, int x, int y) { return reinterpret_cast<const uint32_t *>(image.constScanLine(y))[x]; }

} // namespace

// Halves round away from zero: 49/100 gives 0, 50/100 gives 1 and -50/100 gives -1. 2000000000 * 3
// does not fit in 32 bits, so the product needs a wider intermediate. A zero divisor yields -1.
TEST(MulDiv, RoundsHalvesAwayFromZero)
{
    EXPECT_EQ(MulDiv(49, 1, 100), 0);
    EXPECT_EQ(MulDiv(50, 1, 100), 1);
    EXPECT_EQ(MulDiv(-50, 1, 100), -1);
    EXPECT_EQ(MulDiv(256, 50, 100), 128);
    EXPECT_EQ(MulDiv(2000000000, 3, 4), 1500000000);
    EXPECT_EQ(MulDiv(7, 9, 0), -1);
}

// The expectations take percent of the longer side, rounded, then scale the shorter side from that
// result. For 1920x1080 at 33, x = 633.6 rounds to 634, and y = 634 * 1080 / 1920 = 356.6 rounds
// to 357, not 1080 * 33% = 356. For 50x30 at 1, x rounds 0.5 up to 1, so y = 0.6 becomes 1.
TEST(ProgressExtents, LongerSideDecides)
{
    struct Case {
        int w, h, percent, x, y;
    };
    for (const Case c : {Case{40, 30, 1, 0, 0}, Case{50, 30, 1, 1, 1}, Case{400, 300, 50, 200, 150},
                         Case{300, 400, 50, 150, 200}, Case{1920, 1080, 33, 634, 357}, Case{7, 3, 99, 7, 3}}) {
        int x = -1, y = -1;
        ProgressExtents(c.w, c.h, c.percent, x, y);
        EXPECT_EQ(x, c.x) << c.w << "x" << c.h << " at " << c.percent;
        EXPECT_EQ(y, c.y) << c.w << "x" << c.h << " at " << c.percent;
    }
}

TEST(ShadeColumns, RampsDarkenTheBandEdges)
{
    QImage image = Gray(8, 3, 128);
    ShadeColumns(image, 64, 2, 4); // half 2: -64, -32, 0, -32
    for (int y = 0; y < 3; ++y) {
        // Columns 1 and 6 lie just outside the band of four columns that starts at column 2, so
        // they keep 128.
        EXPECT_EQ(qBlue(image.pixel(1, y)), 128);
        EXPECT_EQ(qBlue(image.pixel(2, y)), 64);
        EXPECT_EQ(qGreen(image.pixel(3, y)), 96);
        EXPECT_EQ(qRed(image.pixel(4, y)), 128);
        EXPECT_EQ(qRed(image.pixel(5, y)), 96);
        EXPECT_EQ(qRed(image.pixel(6, y)), 128);
    }
    // Small amount: a step of one every half div Amount columns, up before
    // the middle and down from it on.
    QImage gentle = Gray(12, 1, 100);
    ShadeColumns(gentle, 2, 0, 12); // half 6, s 3: -2 -2 -2 -1 -1 -1 -2 -2 -2 -3 -3 -3
    const int expected[] = {98, 98, 98, 99, 99, 99, 98, 98, 98, 97, 97, 97};
    for (int x = 0; x < 12; ++x)
        EXPECT_EQ(qBlue(gentle.pixel(x, 0)), expected[x]) << x;
}

TEST(ShadeRows, KeepsFallingAfterTheMiddle)
{
    QImage image = Gray(3, 6, 128);
    // The band is counted from the bottom, so its first row is image row 4. Unlike the columns,
    // the step after the middle darkens further instead of easing back.
    ShadeRows(image, 64, 1, 4); // rows 4, 3, 2, 1 get -64, -32, -64, -96
    const int expected[] = {128, 32, 64, 96, 64, 128};
    for (int y = 0; y < 6; ++y)
        EXPECT_EQ(qGreen(image.pixel(1, y)), expected[y]) << y;
}

TEST(ShadeColumnsAndRows, NothingForShortBandsOrNoAmount)
{
    // A Numbered picture makes any change to any pixel break the equality. Counts 0 and 1 and an
    // amount of 0 must all leave it untouched.
    const QImage before = Numbered(10, 10);
    for (auto [amount, count] : {std::pair{64, 0}, {64, 1}, {0, 6}}) {
        QImage image = before;
        ShadeColumns(image, uint8_t(amount), 2, count);
        ShadeRows(image, uint8_t(amount), 2, count);
        EXPECT_EQ(image, before);
    }
    // A band reaching past the edges shades only what lies inside.
    QImage image = Gray(4, 4, 200);
    ShadeColumns(image, 40, -2, 8);
    ShadeRows(image, 40, 2, 8);
    // Only checks that the calls return with the picture intact; no pixel values are compared for
    // the bands that are cut at the edges.
    EXPECT_FALSE(image.isNull());
}

TEST(BlendRect, WeightsBetweenDestAndSource)
{
    QImage dest = Gray(4, 4, 0);
    dest.setPixel(3, 3, qRgb(255, 255, 255));
    const QImage source = [] {
        QImage s = Gray(4, 4, 255);
        s.setPixel(3, 3, qRgb(0, 0, 0));
        return s;
    }();
    QImage none = dest;
    BlendRect(none, source, 0, 0, 0, 4, 4);
    EXPECT_EQ(none, dest);
    QImage full = dest;
    // A weight of 256 turns d + ((s - d) * 256 >> 8) into exactly s, so the result must equal the
    // source.
    BlendRect(full, source, 100, 0, 0, 4, 4);
    EXPECT_EQ(full, source);
    QImage half = dest;
    BlendRect(half, source, 50, 1, 1, 3, 3);
    // Pixel (0, 0) is outside the rectangle that starts at (1, 1), so it keeps dest's black. Pixel
    // (3, 3) is inside it.
    EXPECT_EQ(qRed(half.pixel(0, 0)), 0);
    EXPECT_EQ(qRed(half.pixel(1, 1)), 127);  // 0 + (255 * 128) >> 8
    EXPECT_EQ(qBlue(half.pixel(3, 3)), 127); // 255 + (-255 * 128) >> 8, shifted arithmetically
}

TEST(RotateBitmap, AngleZeroShiftsByOnePixel)
{
    const QImage source = Numbered(6, 5);
    QImage dest = Gray(6, 5, 7);
    RotateBitmap(dest, source, 2, 2, 0.0);
    // Bottom-up (x, y) reads (x + 1, y + 1): on screen, one right and one up.
    for (int y = 1; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(At(dest, x, y), At(source, x + 1, y - 1)) << x << "," << y;
    // The right column would read source column 6 and the top row would read one row above the
    // picture. Neither exists, so both keep dest's fill of 7.
    for (int y = 0; y < 5; ++y)
        EXPECT_EQ(At(dest, 5, y), Gray(1, 1, 7).pixel(0, 0)) << "right column kept";
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(At(dest, x, 0), Gray(1, 1, 7).pixel(0, 0)) << "top row kept";
}

TEST(RotateBitmap, WideBitmapsDoNotOverflow)
{
    // 40000 * 65536 leaves 32 bits.
    const QImage source = Numbered(40000, 2);
    QImage dest = Gray(40000, 2, 0);
    // With no row above to read from, only destination row 1 gets source row 0, shifted one column
    // left.
    RotateBitmap(dest, source, 0, 0, 0.0);
    EXPECT_EQ(At(dest, 39998, 1), At(source, 39999, 0));
}

TEST(RotateBitmap, QuarterTurnAboutTheCentre)
{
    const QImage source = Numbered(9, 9);
    QImage dest = Gray(9, 9, 0);
    RotateBitmap(dest, source, 4, 4, std::numbers::pi / 2);
    // cos 0, sin -1 in 16.16: bottom-up (x, y) reads (y + 1, 7 - x).
    const uint32_t kept = Gray(1, 1, 0).pixel(0, 0);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) {
            const int sx = y + 1, sy = 7 - x;
            const bool inside = sx >= 0 && sx < 9 && sy >= 0 && sy < 9;
            // The expectation works in bottom-up coordinates, so screen row 8 - y is bottom-up row
            // y in both pictures.
            EXPECT_EQ(At(dest, x, 8 - y), inside ? At(source, sx, 8 - sy) : kept) << x << "," << y;
        }
}

TEST(RotatePoints, TurnsClockwiseOnScreen)
{
    std::vector<TPoint> points{{10, 0}, {0, 10}, {3, 4}};
    // A quarter turn sends +x to +y, which is clockwise on a screen whose y grows downward: (3, 4)
    // becomes (-4, 3).
    RotatePoints(points, 0, 0, std::numbers::pi / 2);
    EXPECT_EQ(points, (std::vector<TPoint>{{0, 10}, {-10, 0}, {-4, 3}}));
    std::vector<TPoint> about{{15, 5}};
    // A half turn about (5, 5) moves (15, 5), which sits 10 to the right of the pivot, to 10 left
    // of it.
    RotatePoints(about, 5, 5, std::numbers::pi);
    EXPECT_EQ(about, (std::vector<TPoint>{{-5, 5}}));
}

TEST(CreateBarRegion, PhasesFillEvenThenOddStripes)
{
    // The expected stripe thickness is e = 60 / 50 + 1 = 2, giving 30 stripes in the frame, 15 of
    // them even.
    const int W = 100, H = 60, e = 60 / 50 + 1;
    auto stripe = [&](int k) { return TRegion(TRect{0, k * e, W, k * e + e}); };
    TRegion even, all(TRect{0, 0, W, H});
    for (int k = 0; k * e < H; k += 2)
        even = even.united(stripe(k));
    const TRegion frame(TRect{0, 0, W, H});
    for (int mode : {1, 2, 4, 5}) {
        // Intersecting with the frame drops any part of the region that lies outside it. For the
        // two-phase modes, an extent of W fills the even stripes, 2W fills all of them and 0 fills
        // none.
        EXPECT_EQ(CreateBarRegion(W, 0, W, H, mode, 0).intersected(frame), even) << mode;
        EXPECT_EQ(CreateBarRegion(2 * W, 0, W, H, mode, 0).intersected(frame), all) << mode;
        EXPECT_EQ(CreateBarRegion(0, 0, W, H, mode, 0).intersected(frame).area(), 0) << mode;
    }
    // Mode 3 already covers the whole frame at an extent of W.
    EXPECT_EQ(CreateBarRegion(W, 0, W, H, 3, 0).intersected(frame), all);
    // Mode 1 grows from the right, 2 from the left.
    EXPECT_TRUE(CreateBarRegion(10, 0, W, H, 1, 0).contains(W - 1, 0));
    EXPECT_FALSE(CreateBarRegion(10, 0, W, H, 1, 0).contains(0, 0));
    EXPECT_TRUE(CreateBarRegion(10, 0, W, H, 2, 0).contains(0, 0));
    // Second phase of mode 4 fills the odd stripes from the right.
    const TRegion late = CreateBarRegion(W + 30, 0, W, H, 4, 0);
    EXPECT_TRUE(late.contains(W - 1, e));
    EXPECT_FALSE(late.contains(0, e));
    // Vertical stripes: mode 2 from the top.
    const TRegion columns = CreateBarRegion(0, 10, W, H, 0, 2);
    EXPECT_TRUE(columns.contains(0, 0));
    EXPECT_FALSE(columns.contains(0, 20));
    EXPECT_FALSE(columns.contains(e, 0));
}

TEST(CreateUnevenShredRegion, StripsScatterAroundTheExtent)
{
    const int W = 200, H = 100;
    LocalRandom random(5);
    const TRegion r = CreateUnevenShredRegion(100, 0, W, H, 2, 0, random);
    for (int y = 0; y < H; ++y) {
        // With the extent at 100 and W / 10 = 20, column 79 is always covered and column 120 never
        // is. The second half of the condition skips the check if the first column would be
        // negative.
        EXPECT_TRUE(r.contains(100 - W / 10 - 1, y) || 100 - W / 10 - 1 < 0) << y;
        EXPECT_FALSE(r.contains(100 + W / 10, y)) << y;
    }
    LocalRandom a(9), b(9);
    // Equal seeds must give equal regions, so the scatter depends only on the LocalRandom passed
    // in.
    EXPECT_EQ(CreateUnevenShredRegion(50, 40, W, H, 3, 4, a), CreateUnevenShredRegion(50, 40, W, H, 3, 4, b));
    LocalRandom c(1);
    EXPECT_EQ(CreateUnevenShredRegion(W, 0, W, H, 1, 0, c).intersected(TRegion(TRect{0, 0, W, H})),
              TRegion(TRect{0, 0, W, H}));
}

TEST(CreateSpeckleRegion, SolidPartAndNearestCellAlwaysShow)
{
    const int W = 400, H = 60;
    LocalRandom random(3);
    const TRegion r = CreateSpeckleRegion(100, 0, W, H, 2, 0, random);
    // The cell size the expectations assume: max(2, 40 / 20) = 2.
    const int c = std::max(2, (W / 10) / 20);
    for (int y = 0; y < H; ++y) {
        EXPECT_TRUE(r.contains(99, y));
        // Column 101 is the last column of the first cell past the extent. Column 100 + 40 + 2 =
        // 142 lies beyond the 40-pixel fringe.
        EXPECT_TRUE(r.contains(100 + c - 1, y)) << "nearest cell";
        EXPECT_FALSE(r.contains(100 + W / 10 + c, y)) << "beyond the fringe";
    }
    LocalRandom fromRight(3);
    const TRegion right = CreateSpeckleRegion(100, 0, W, H, 1, 0, fromRight);
    // Mode 1 mirrors the layout, so the solid part runs from the right edge and ends at column W -
    // 100.
    EXPECT_TRUE(right.contains(W - 100, 10));
    EXPECT_FALSE(right.contains(0, 10));
}

TEST(CreatePieRegion, CountOneIsDegenerate)
{
    EXPECT_TRUE(CreatePieRegion(50, 50, 40, 0, 1, 1).isEmpty());
    // A sweep of just over a quarter turn with 51 points, radius 100 about the origin. (-5, 5)
    // lies behind the start edge, and (80, 80) is about 113 from the centre, outside the radius.
    const TRegion quarter = CreatePieRegion(0, 0, 100, 0, std::numbers::pi / 2 + std::numbers::pi / 200, 51);
    EXPECT_TRUE(quarter.contains(50, 50));
    EXPECT_FALSE(quarter.contains(-5, 5));
    EXPECT_FALSE(quarter.contains(80, 80));
    // Takes a flat list of x, y pairs; this square's four corners give the same region as the
    // 10x10 rectangle.
    EXPECT_EQ(CreatePolyRegion({0, 0, 10, 0, 10, 10, 0, 10}), TRegion(TRect{0, 0, 10, 10}));
}

// The documented formula, byte by byte, for weights inside and beyond the two
// pictures and for widths that end part-way through a group of pixels.
TEST(BlendRect, EveryByteFollowsTheFormula)
{
    const int w = 23, h = 3;
    QImage dest(w, h, QImage::Format_RGB32), source(w, h, QImage::Format_RGB32);
    uint32_t seed = 1;
    for (QImage *image : {&dest, &source})
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                reinterpret_cast<uint32_t *>(image->scanLine(y))[x] = seed = seed * 1664525u + 1013904223u;
    // Percents below 0 and above 100 give weights such as -128 and 384, and the uint8_t cast wraps
    // the result. A percent of 33 gives a weight of 84 (84.48 rounded).
    for (const int percent : {-50, 0, 1, 33, 50, 99, 100, 101, 150}) {
        for (const int left : {0, 1, 5}) {
            QImage blended = dest.copy();
            BlendRect(blended, source, percent, left, 1, w, 2);
            const int weight = MulDiv(256, percent, 100);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int k = 0; k < 4; ++k) {
                        const int d = dest.constScanLine(y)[4 * x + k];
                        const int s = source.constScanLine(y)[4 * x + k];
                        // Byte 3 of each pixel, the fourth in memory order, must keep dest's value
                        // even inside the rectangle.
                        const bool inside = x >= left && y >= 1 && k < 3;
                        const uint8_t expected = inside ? uint8_t(d + (((s - d) * weight) >> 8)) : uint8_t(d);
                        ASSERT_EQ(blended.constScanLine(y)[4 * x + k], expected)
                            << percent << " % from " << left << " at " << x << "," << y << " byte " << k;
                    }
        }
    }
}

// Each pixel against its own turned point, for pivots inside, on and beyond
// the corners and angles in every quadrant: the columns that read the
// source are worked out per row, so a run one pixel too long or short shows.
TEST(RotateBitmap, EveryPixelReadsItsTurnedPoint)
{
    const int w = 37, h = 23;
    const QImage source = Numbered(w, h);
    const QImage kept = Gray(w, h, 9);
    for (const int cx : {-1, 0, 18, w}) {
        for (const int cy : {-1, 11, h}) {
            for (const double angle : {0.0, 0.3, -0.7, std::numbers::pi / 2, 1.5, 3.0, -3.1, -std::numbers::pi / 2}) {
                QImage dest = kept.copy();
                RotateBitmap(dest, source, cx, cy, angle);
                // The same 16.16 fixed-point cosine and sine of the negated angle that the
                // rotation is expected to use, truncated toward zero.
                const int64_t c = int64_t(std::trunc(std::cos(-angle) * 65536.0));
                const int64_t s = int64_t(std::trunc(std::sin(-angle) * 65536.0));
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        // The +1 on both axes reproduces the one-pixel shift that the angle-zero
                        // test shows.
                        const int64_t dx = x + 1 - cx, dy = y + 1 - cy;
                        // The shift by 16 on signed 64-bit values floors negative products, so
                        // rounding at the pivot matches what the rotation does.
                        const int64_t sx = cx + ((dx * c - dy * s) >> 16);
                        const int64_t sy = cy + ((dx * s + dy * c) >> 16);
                        const bool inside = sx >= 0 && sx < w && sy >= 0 && sy < h;
                        // x and y are bottom-up, so h - 1 - y converts them to scanline rows in
                        // dest, source and kept.
                        ASSERT_EQ(At(dest, x, h - 1 - y),
                                  inside ? At(source, int(sx), int(h - 1 - sy)) : At(kept, x, h - 1 - y))
                            << "pivot " << cx << "," << cy << " angle " << angle << " at " << x << "," << y;
                    }
            }
        }
    }
}
