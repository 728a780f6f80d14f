// Properties every style of the effect table must keep, checked over all
// built styles with pictures whose every pixel is unique: the fourth byte
// tags the picture (1 old, 2 new) and the low 24 bits hold the pixel's place.
#include "effects/EffectTable.h"
#include "StyleLists.h"
#include "TaggedPictures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct Frame {
    TWorkBitmap display;
    uint32_t at(int x, int y) const { return reinterpret_cast<const uint32_t *>(display.Pixels.constScanLine(y))[x]; }
};

// One frame of `style` at `percent`, rendered as the player does it.
Frame Render(int style, int w, int h, int percent, uint32_t key = 77)
{
    Frame frame{Picture(w, h, kOld)};
    TWorkBitmap image = Picture(w, h, kNew);
    image.ShowKey = key;
    frame.display.ShowKey = key;
    frame.display.Random.setSeed(key * 2654435761u);
    int x = 0, y = 0;
    ProgressExtents(w, h, percent, x, y);
    EffectProc(style)(frame.display, image, w, h, x, y, percent);
    return frame;
}

int64_t NewPixels(const Frame &frame)
{
    int64_t count = 0;
    for (int y = 0; y < frame.display.height(); ++y)
        for (int x = 0; x < frame.display.width(); ++x)
            count += (frame.at(x, y) & 0xFF000000) == kNew;
    return count;
}

} // namespace

TEST(TransitionStyles, EveryPixelComesFromOneOfThePictures)
{
    const int w = 61, h = 37;
    for (int style : BuiltStyles())
        for (int percent = 1; percent <= 99; ++percent) {
            const Frame frame = Render(style, w, h, percent);
            int wrong = 0;
            for (int y = 0; y < h && !wrong; ++y)
                for (int x = 0; x < w && !wrong; ++x) {
                    const uint32_t p = frame.at(x, y);
                    const uint32_t place = uint32_t(y * w + x);
                    if (p == (kOld | place) || p == (kNew | place))
                        continue;
                    const bool movedNew = (p & 0xFF000000) == kNew && (p & 0xFFFFFF) < uint32_t(w * h);
                    if (movedNew && kMovesPixels.count(style))
                        continue;
                    const bool movedOld = (p & 0xFF000000) == kOld && (p & 0xFFFFFF) < uint32_t(w * h);
                    if (movedOld && kMovesOldImage.count(style))
                        continue;
                    if (kChangesColours.count(style))
                        continue;
                    wrong = 1;
                    ADD_FAILURE() << "style " << style << " at " << percent << "%: pixel (" << x << "," << y
                                  << ") is " << std::hex << p;
                }
        }
}

TEST(TransitionStyles, NewPictureShareNeverFalls)
{
    for (auto [w, h] : {std::pair{64, 40}, {30, 70}, {37, 23}})
        for (int style : BuiltStyles()) {
            int64_t last = 0;
            for (int percent = 1; percent <= 99; ++percent) {
                const int64_t now = NewPixels(Render(style, w, h, percent));
                if (!kShareMayFall.count(style)) {
                    EXPECT_GE(now, last) << "style " << style << " " << w << "x" << h << " at " << percent << "%";
                }
                last = now;
            }
        }
}

TEST(TransitionStyles, SameKeyGivesTheSameFrames)
{
    for (int style : BuiltStyles())
        for (int percent : {1, 13, 50, 77, 99}) {
            const Frame a = Render(style, 53, 41, percent, 1234);
            const Frame b = Render(style, 53, 41, percent, 1234);
            ASSERT_EQ(std::memcmp(a.display.Pixels.constBits(), b.display.Pixels.constBits(),
                                  size_t(a.display.Pixels.sizeInBytes())),
                      0)
                << "style " << style << " at " << percent << "%";
        }
}

TEST(TransitionStyles, TinyPicturesDrawOnlyTheirOwnPixels)
{
    // Zero extents at Percent 1, one-pixel sides, odd sizes: nothing is read
    // or written outside the bitmaps (the sanitizer build checks the memory).
    for (auto [w, h] : {std::pair{1, 1}, {1, 6}, {6, 1}, {2, 2}, {3, 7}, {49, 20}, {20, 49}, {1, 1000}, {1000, 1}})
        for (int style = 1; style <= 176; ++style)
            for (int percent = 1; percent <= 99; percent += (w * h > 100 ? 7 : 1)) {
                const Frame frame = Render(style, w, h, percent);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        const uint32_t tag = frame.at(x, y) & 0xFF000000;
                        ASSERT_TRUE(tag == kOld || tag == kNew)
                            << "style " << style << " " << w << "x" << h << " at " << percent << "%";
                    }
            }
}

TEST(TransitionStyles, NotYetBuiltStylesDrawTheNewPictureWhole)
{
    // When a style is built it must leave kNotYetBuilt, and this test says so.
    for (int style : kNotYetBuilt) {
        const Frame frame = Render(style, 40, 30, 10);
        EXPECT_EQ(NewPixels(frame), 40 * 30) << "style " << style << " looks built: take it off kNotYetBuilt";
    }
}

TEST(TransitionStyles, GeometryByHand)
{
    const int w = 40, h = 30;
    auto isNew = [](const Frame &f, int x, int y) { return (f.at(x, y) & 0xFF000000) == kNew; };
    // Slide in from right at 50 %: the picture's left half on the frame's right half.
    const Frame slide = Render(3, w, h, 50);
    EXPECT_EQ(slide.at(19, 5), kOld | (5 * w + 19));
    EXPECT_EQ(slide.at(20, 5), kNew | (5 * w + 0));
    EXPECT_EQ(slide.at(39, 5), kNew | (5 * w + 19));
    // Reveal in to centre at 50 %: X2 = 10, Y2 = 7; the centre block keeps the old image.
    const Frame frame = Render(54, w, h, 50);
    EXPECT_TRUE(isNew(frame, 9, 15));
    EXPECT_FALSE(isNew(frame, 10, 7));
    EXPECT_FALSE(isNew(frame, 29, 22));
    EXPECT_TRUE(isNew(frame, 30, 22));
    EXPECT_TRUE(isNew(frame, 15, 23));
    // Expand from left at 25 %: X = 10 columns show the whole width, every fourth column.
    const Frame expand = Render(2, w, h, 25);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(expand.at(i, 0), kNew | uint32_t((2 * i + 1) * 40 / 20)) << i;
    EXPECT_FALSE(isNew(expand, 10, 0));
    // Unroll from left at 50 %: X = 20, roll 4 wide holding columns 24..27 mirrored.
    const Frame roll = Render(14, w, h, 50);
    EXPECT_EQ(roll.at(19, 3), kNew | (3 * w + 19));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(roll.at(23 - i, 3) >> 24, kNew >> 24) << i;
    EXPECT_FALSE(isNew(roll, 24, 3));
    // Quarters slide in at 50 %: the top-left quarter enters from the left.
    const Frame quarters = Render(57, w, h, 50);
    EXPECT_EQ(quarters.at(0, 0), kNew | uint32_t(0 * w + 10));
    EXPECT_FALSE(isNew(quarters, 10, 0));
}

TEST(TransitionStyles, UnrollsNarrowTheirRollNearTheFarEdge)
{
    // 40 x 30 at 90 %: X = 36, Y = 27. Only 4 columns (3 rows) are left, less
    // than two rolls of W div 10 (H div 10), so the roll narrows to half of
    // them: 2 columns (1 row), and the last 2 columns (rows) keep the old picture.
    const int w = 40, h = 30;
    const struct {
        int style;
        bool columns;   // the roll moves across (true) or down (false)
        int newFrom, newTo; // lines showing the new picture in place
        int rollFrom, rollTo;
        int oldFrom, oldTo; // lines still showing the old picture
    } cases[] = {
        {14, true, 0, 35, 36, 37, 38, 39},
        {15, true, 4, 39, 2, 3, 0, 1},
        {31, false, 0, 26, 27, 27, 28, 29},
        {32, false, 3, 29, 2, 2, 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.style);
        const Frame frame = Render(c.style, w, h, 90);
        const int lines = c.columns ? w : h;
        const int across = c.columns ? h : w;
        for (int line = 0; line < lines; ++line)
            for (int i = 0; i < across; ++i) {
                const int x = c.columns ? line : i;
                const int y = c.columns ? i : line;
                const uint32_t place = uint32_t(y * w + x);
                if (line >= c.newFrom && line <= c.newTo) {
                    ASSERT_EQ(frame.at(x, y), kNew | place) << x << "," << y;
                } else if (line >= c.oldFrom && line <= c.oldTo) {
                    ASSERT_EQ(frame.at(x, y), kOld | place) << x << "," << y;
                } else {
                    ASSERT_TRUE(line >= c.rollFrom && line <= c.rollTo);
                    ASSERT_NE(frame.at(x, y), kNew | place) << "the roll is not yet unrolled at " << x << "," << y;
                }
            }
    }
}

// Dissolve draws once per pixel from the run's sequence, the bottom row first,
// and takes the new pixel when the draw out of 100 is below Percent; widths
// that are no multiple of the generator's lanes must keep the sequence too.
TEST(TransitionStyles, DissolveFollowsTheRunsSequencePixelByPixel)
{
    for (const int w : {1, 7, 16, 37}) {
        for (const int percent : {0, 1, 40, 99, 100}) {
            const int h = 5;
            const Frame frame = Render(169, w, h, percent, 4242);
            LocalRandom random(4242);
            for (int y = h - 1; y >= 0; --y)
                for (int x = 0; x < w; ++x) {
                    const uint32_t expected = random.next(100) < percent ? kNew : kOld;
                    ASSERT_EQ(frame.at(x, y) & 0xFF000000, expected) << w << " wide at " << percent << " %, " << x
                                                                      << "," << y;
                }
        }
    }
}
