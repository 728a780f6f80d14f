/*
 * Tests where an overlay's top-left corner goes inside a frame for each placement code. Fixed
 * codes align to the left, centre or right and to the top, middle or bottom using frame minus
 * overlay, which turns negative when the overlay is larger. The given-point code returns the point
 * passed in, and unknown codes give no value. The random code draws from the shared generator
 * seeded by SetRandSeed.
 */
#include "compose/OverlayPosition.h"

#include "common/Random.h"

#include <gtest/gtest.h>

namespace {

struct PositionCase {
    int code;
    QSize overlay;
    QPoint expected;
};

// A 320 × 240 frame, with one overlay that fits and one that overhangs on both axes.
const QSize kFrame(320, 240);
const QSize kFits(100, 50);
const QSize kOversized(400, 300);

} // namespace

TEST(OverlayOrigin, FixedCodesForFittingAndOversizedOverlays)
{
    // Centre is half the excess: (320 − 100) / 2 = 110 and (240 − 50) / 2 = 95. The far edge is
    // the full excess: 220 and 190, or −80 and −60 when oversized. For the odd oversized case, −81
    // / 2 gives −40.
    const PositionCase cases[] = {
        {opTopLeft, kFits, {0, 0}},         {opTopLeft, kOversized, {0, 0}},
        {opMiddleLeft, kFits, {0, 95}},     {opMiddleLeft, kOversized, {0, -30}},
        {opBottomLeft, kFits, {0, 190}},    {opBottomLeft, kOversized, {0, -60}},
        {opTopCenter, kFits, {110, 0}},     {opTopCenter, kOversized, {-40, 0}},
        {opCenter, kFits, {110, 95}},       {opCenter, kOversized, {-40, -30}},
        {opBottomCenter, kFits, {110, 190}}, {opBottomCenter, kOversized, {-40, -60}},
        {opTopRight, kFits, {220, 0}},      {opTopRight, kOversized, {-80, 0}},
        {opMiddleRight, kFits, {220, 95}},  {opMiddleRight, kOversized, {-80, -30}},
        {opBottomRight, kFits, {220, 190}}, {opBottomRight, kOversized, {-80, -60}},
        {opGivenXY, kFits, {7, 9999}},      {opGivenXY, kOversized, {7, 9999}},
        // Odd excess: centring truncates toward zero, also when negative.
        {opCenter, QSize(101, 51), {109, 94}}, {opCenter, QSize(401, 301), {-40, -30}},
    };
    for (const auto &c : cases) {
        const auto origin = OverlayOrigin(c.code, kFrame, c.overlay, QPoint(7, 9999));
        ASSERT_TRUE(origin.has_value()) << "code " << c.code;
        EXPECT_EQ(*origin, c.expected) << "code " << c.code << " overlay " << c.overlay.width();
    }
}

TEST(OverlayOrigin, NoneAndUnknownCodesPlaceNothing)
{
    for (int code : {int(opNone), -1, 12})
        EXPECT_FALSE(OverlayOrigin(code, kFrame, kFits, QPoint(1, 1)).has_value()) << code;
}

TEST(OverlayOrigin, RandomPlacementStaysInsideWhenTheOverlayFits)
{
    SetRandSeed(12345);
    bool movedX = false;
    bool movedY = false;
    // All 2000 draws must lie within 0..220 by 0..190, and on each axis at least one must differ
    // from both ends, so the draw is not stuck at an edge.
    for (int i = 0; i < 2000; ++i) {
        const QPoint p = *OverlayOrigin(opRandom, kFrame, kFits, QPoint());
        ASSERT_GE(p.x(), 0);
        ASSERT_GE(p.y(), 0);
        ASSERT_LE(p.x() + kFits.width(), kFrame.width());
        ASSERT_LE(p.y() + kFits.height(), kFrame.height());
        movedX |= p.x() != 0 && p.x() != 220;
        movedY |= p.y() != 0 && p.y() != 190;
    }
    EXPECT_TRUE(movedX && movedY);
}

TEST(OverlayOrigin, RandomPlacementOfOversizedOverlayIsFarEdge)
{
    SetRandSeed(7);
    // With negative excess there is no room to draw in, and every draw gives the far edge. A
    // zero-size overlay in a zero-size frame sits at the origin.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(*OverlayOrigin(opRandom, kFrame, kOversized, QPoint()), QPoint(-80, -60));
    EXPECT_EQ(*OverlayOrigin(opRandom, QSize(0, 0), QSize(0, 0), QPoint()), QPoint(0, 0));
}

TEST(OverlayOrigin, RandomDrawsXThenYFromTheSharedGenerator)
{
    // The overlay is 1 × 1, so the ranges drawn are 320 − 1 + 1 = 320 and 240; reseeding and
    // drawing x then y by hand must give the same point.
    SetRandSeed(99);
    const int x = Random(320);
    const int y = Random(240);
    SetRandSeed(99);
    const QPoint p = *OverlayOrigin(opRandom, kFrame, QSize(1, 1), QPoint());
    EXPECT_EQ(p, QPoint(x, y));
}
