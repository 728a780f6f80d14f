/*
 * Checks the two bitmap-compositing routines against solid-colour images, comparing each result
 * with an untouched copy of the target through ChangedArea and ChangedCount. DrawBitmapAt is
 * checked for where each placement code puts an overlay and how the overlay is clipped to the
 * frame. BlendBitmapAt is checked for its key colour, opacity, clipping at every edge, other pixel
 * formats and leaving shared copies of the target unchanged.
 */
#include "support/ImageDiff.h"

#include "compose/BitmapBlend.h"

#include <gtest/gtest.h>

namespace {

// Images default to 24-bit BGR888. The red and green overlays differ from both the black target
// and the white key, so every pixel they cover counts as changed.
QImage solid(int w, int h, QColor color, QImage::Format format = QImage::Format_BGR888)
{
    QImage image(w, h, format);
    image.fill(color);
    return image;
}

} // namespace

TEST(DrawBitmapAt, PlacesAndClipsByCode)
{
    struct Case {
        int code;
        QSize overlay;
        QRect visible;
    };
    // Each case is a 320x240 frame with a 100x50 overlay. Centring gives ((320-100)/2, (240-50)/2)
    // = (110, 95), and the right and bottom edges give x 220 and y 190. A 400x300 overlay is cut
    // to the whole frame, and opGivenXY at (300, 230) keeps only 320-300 by 240-230 = 20x10.
    const Case cases[] = {
        {opTopLeft, {100, 50}, {0, 0, 100, 50}},
        {opBottomLeft, {100, 50}, {0, 190, 100, 50}},
        {opCenter, {100, 50}, {110, 95, 100, 50}},
        {opBottomRight, {100, 50}, {220, 190, 100, 50}},
        {opMiddleRight, {100, 50}, {220, 95, 100, 50}},
        {opCenter, {400, 300}, {0, 0, 320, 240}},
        {opGivenXY, {100, 50}, {300, 230, 20, 10}},
        {opGivenXY, {100, 50}, {}},
    };
    for (const auto &c : cases) {
        const QImage frame = solid(320, 240, Qt::black);
        QImage target = frame;
        // The given point matters only for opGivenXY. The empty-rectangle case puts it at (9999,
        // 9999), wholly off the frame, and the other codes are expected to ignore (300, 230).
        const QPoint given = c.visible.isEmpty() ? QPoint(9999, 9999) : QPoint(300, 230);
        DrawBitmapAt(target, solid(c.overlay.width(), c.overlay.height(), Qt::red), c.code, given.x(),
                     given.y(), 100, kWhiteKeyColor);
        EXPECT_EQ(ChangedArea(frame, target), c.visible) << "code " << c.code;
        // Checking the count as well as the bounding box catches holes or stray pixels inside the
        // expected rectangle.
        EXPECT_EQ(ChangedCount(frame, target), c.visible.width() * c.visible.height()) << "code " << c.code;
    }
}

TEST(DrawBitmapAt, NoneChangesNothing)
{
    const QImage frame = solid(64, 48, Qt::black);
    QImage target = frame;
    // opNone leaves the target as it was, even though the red overlay would otherwise be copied.
    DrawBitmapAt(target, solid(10, 10, Qt::red), opNone, 5, 5, 100, kWhiteKeyColor);
    EXPECT_EQ(target, frame);
}

TEST(BlendBitmapAt, KeyColourAndOpacity)
{
    struct Case {
        const char *name;
        QColor source;
        int opacity;
        uint32_t key;
        QColor expected;
    };
    const QColor under(200, 100, 0);
    // The key is compared as 0x00BBGGRR, so 0x332211 matches (0x11, 0x22, 0x33), and a key with
    // its high bits set matches no pixel. Opacity results are truncated: (101+200)/2 = 150.5 gives
    // 150, and (255+0)/2 = 127.5 gives 127.
    const Case cases[] = {
        {"white key leaves target", Qt::white, 100, kWhiteKeyColor, under},
        {"other colour replaces", QColor(1, 2, 3), 100, kWhiteKeyColor, QColor(1, 2, 3)},
        {"key compares red in the low byte", QColor(0x11, 0x22, 0x33), 100, 0x332211, under},
        {"byte order matters", QColor(0x11, 0x22, 0x33), 100, 0x112233, QColor(0x11, 0x22, 0x33)},
        {"system colour key matches nothing", Qt::white, 100, 0x80FFFFFF, Qt::white},
        {"opacity 50", QColor(101, 50, 255), 50, kWhiteKeyColor, QColor(150, 75, 127)},
        {"opacity 0 keeps target", QColor(1, 2, 3), 0, kWhiteKeyColor, under},
        {"opacity above 100 is clamped", QColor(255, 0, 0), 200, kWhiteKeyColor, QColor(255, 0, 0)},
    };
    for (const auto &c : cases) {
        QImage target = solid(3, 2, under);
        BlendBitmapAt(target, solid(3, 2, c.source), QPoint(0, 0), c.opacity, c.key);
        // Two pixels in different rows and columns show that the whole source was blended, not
        // only its first pixel or row.
        EXPECT_EQ(target.pixelColor(1, 1), c.expected) << c.name;
        EXPECT_EQ(target.pixelColor(2, 0), c.expected) << c.name;
    }
}

TEST(BlendBitmapAt, ClipsOnEveryEdgeOfOddWidthTargets)
{
    // Odd widths give padded 24-bit rows, so stride mistakes show up.
    const QImage frame = solid(7, 5, Qt::black);
    struct Case {
        QPoint at;
        QRect visible;
    };
    // Each case blends a 3x3 source. At (-2, 1), only source column 2 lands, on target column 0,
    // rows 1 to 3. At (5, 3), a 2x2 corner remains. Starting at -3 or at 7 leaves nothing on the
    // target.
    const Case cases[] = {
        {{-2, 1}, {0, 1, 1, 3}},  // left
        {{6, 1}, {6, 1, 1, 3}},   // right
        {{2, -2}, {2, 0, 3, 1}},  // top
        {{2, 4}, {2, 4, 3, 1}},   // bottom
        {{-2, -2}, {0, 0, 1, 1}}, // top-left corner
        {{5, 3}, {5, 3, 2, 2}},   // bottom-right corner
        {{-3, 0}, {}},            // entirely left
        {{7, 0}, {}},             // entirely right
        {{0, 5}, {}},             // entirely below
        {{0, -3}, {}},            // entirely above
    };
    for (const auto &c : cases) {
        QImage target = frame;
        BlendBitmapAt(target, solid(3, 3, Qt::green), c.at, 100, kWhiteKeyColor);
        EXPECT_EQ(ChangedArea(frame, target), c.visible) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(ChangedCount(frame, target), c.visible.width() * c.visible.height());
    }
    // A larger source covers the whole target.
    QImage target = frame;
    // An 11x9 source at (-2, -2) reaches past every edge, so all 7*5 = 35 pixels change.
    BlendBitmapAt(target, solid(11, 9, Qt::green), QPoint(-2, -2), 100, kWhiteKeyColor);
    EXPECT_EQ(ChangedCount(frame, target), 35);
}

TEST(BlendBitmapAt, PartlyKeyedSourceOnlyCopiesItsOtherPixels)
{
    // A black stroke on white, as rendered text is, blended with the white key.
    QImage source = solid(5, 3, Qt::white);
    source.setPixelColor(1, 1, Qt::black);
    // Only the exact key colour is skipped. The near-white pixel is copied like the black one,
    // landing at (3,1)+(2,2) = (5,3), and the black one lands at (3,3).
    source.setPixelColor(3, 1, QColor(250, 250, 250));
    const QImage frame = solid(9, 7, Qt::blue);
    QImage target = frame;
    BlendBitmapAt(target, source, QPoint(2, 2), 100, kWhiteKeyColor);
    EXPECT_EQ(ChangedCount(frame, target), 2);
    EXPECT_EQ(target.pixelColor(3, 3), QColor(Qt::black));
    EXPECT_EQ(target.pixelColor(5, 3), QColor(250, 250, 250));
}

TEST(BlendBitmapAt, OtherFormatsAreTakenAs24Bit)
{
    QImage target = solid(4, 4, Qt::black, QImage::Format_RGB32);
    const QImage source = solid(2, 2, QColor(10, 20, 30), QImage::Format_RGB32);
    BlendBitmapAt(target, source, QPoint(1, 1), 100, kWhiteKeyColor);
    // The target comes back converted to BGR888, and the RGB32 source colour lands unchanged at
    // (2, 2).
    EXPECT_EQ(target.format(), QImage::Format_BGR888);
    EXPECT_EQ(target.pixelColor(2, 2), QColor(10, 20, 30));
    EXPECT_EQ(target.pixelColor(0, 0), QColor(Qt::black));
}

TEST(BlendBitmapAt, LeavesSharedCopiesOfTheTargetAlone)
{
    const QImage frame = solid(4, 4, Qt::black);
    QImage target = frame;
    // Under Qt's implicit sharing, frame and target start with the same pixel data. Blending into
    // target must not change frame's pixels.
    BlendBitmapAt(target, solid(2, 2, Qt::red), QPoint(0, 0), 100, kWhiteKeyColor);
    EXPECT_EQ(frame.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(target.pixelColor(0, 0), QColor(Qt::red));
}
