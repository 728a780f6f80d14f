/*
 * Checks how text is measured and drawn onto frames. TextExtent gives the size of a string in a
 * font, and PixelSizedFont converts a point size to pixels. DrawTextAt places text on a frame by a
 * position code plus x/y. RenderTextBitmap draws text onto a white bitmap two pixels larger than
 * its extent, optionally clipped to a frame size. Most checks draw onto a copy of an untouched
 * black frame and use ChangedArea, or scan a bitmap for non-white pixels, so they see only what
 * the call changed.
 */
#include "support/ImageDiff.h"

#include "compose/TextOverlay.h"

#include "compose/OverlayPosition.h"

#include <gtest/gtest.h>

namespace {

// The font most cases use is sized in pixels, so its measurements do not depend on a device's dots
// per inch; it is bold only when asked.
QFont lyricFont(bool bold = false)
{
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(24);
    font.setBold(bold);
    return font;
}

// Mixes CJK and Latin characters, so the measured extent covers glyphs of both kinds.
const QString kLine = QStringLiteral("青禾 Lyric 歌词");

// A black frame gives ChangedArea a fixed baseline, and yellow or white text stands out against
// it.
QImage frame(int w, int h)
{
    QImage image(w, h, QImage::Format_BGR888);
    image.fill(Qt::black);
    return image;
}

// Unites a 1x1 rect for every pixel that is not pure white, giving their bounding box; it stays an
// empty QRect when the image is all white.
QRect nonWhiteArea(const QImage &image)
{
    QRect area;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                area |= QRect(x, y, 1, 1);
    return area;
}

} // namespace

TEST(TextExtent, FontInPointsIsTakenAt96PixelsPerInch)
{
    QFont points(QStringLiteral("宋体"));
    points.setPointSize(18);
    // 18 points at 96 pixels per inch is 18 * 96 / 72 = 24 pixels, which is the same size as
    // lyricFont, so both fonts must measure the same.
    EXPECT_EQ(PixelSizedFont(points).pixelSize(), 24);
    EXPECT_EQ(TextExtent(points, kLine), TextExtent(lyricFont(), kLine));
    const QSize extent = TextExtent(lyricFont(), kLine);
    // Only lower bounds are checked: more than 100 pixels wide for this line, and at least as tall
    // as the 24 pixel size.
    EXPECT_GT(extent.width(), 100);
    EXPECT_GE(extent.height(), 24);
}

TEST(DrawTextAt, DrawsInsideTheBoxOfItsPosition)
{
    const QSize extent = TextExtent(lyricFont(), kLine);
    const QSize size(400, 300);
    // Each case pairs a position code with the extent-sized box the ink must stay in; for the
    // centre, the leftover space is halved with integer division, as in (400 - w) / 2.
    struct Case {
        int code;
        QRect box;
    };
    const Case cases[] = {
        {opTopLeft, QRect(QPoint(0, 0), extent)},
        {opCenter, QRect(QPoint((400 - extent.width()) / 2, (300 - extent.height()) / 2), extent)},
        {opBottomRight, QRect(QPoint(400 - extent.width(), 300 - extent.height()), extent)},
        {opGivenXY, QRect(QPoint(30, 40), extent)},
    };
    for (const auto &c : cases) {
        const QImage before = frame(size.width(), size.height());
        QImage target = before;
        // The coordinates 30, 40 are passed for every code, but only the opGivenXY box is placed
        // by them.
        DrawTextAt(target, lyricFont(), Qt::yellow, kLine, c.code, 30, 40);
        const QRect drawn = ChangedArea(before, target);
        ASSERT_FALSE(drawn.isEmpty()) << c.code;
        EXPECT_TRUE(c.box.contains(drawn)) << "code " << c.code;
        // The glyphs fill most of the measured box, so the placement is real.
        EXPECT_GT(drawn.width(), extent.width() * 3 / 4) << c.code;
        EXPECT_GT(drawn.height(), extent.height() / 2) << c.code;
    }
}

TEST(DrawTextAt, NoneAndFarPositionsChangeNothing)
{
    const QImage before = frame(200, 100);
    QImage target = before;
    // opNone draws nothing even with coordinates inside the frame.
    DrawTextAt(target, lyricFont(), Qt::yellow, kLine, opNone, 10, 10);
    EXPECT_EQ(target, before);
    // With a start far beyond the 200x100 frame, no pixel may change.
    DrawTextAt(target, lyricFont(), Qt::yellow, kLine, opGivenXY, 9999, 9999);
    EXPECT_EQ(target, before);
}

TEST(DrawTextAt, ImageResolutionDoesNotChangeTheText)
{
    QImage lowDpi = frame(300, 60);
    QImage highDpi = frame(300, 60);
    // Only this image's resolution differs, so a font given in points must still come out at 24
    // pixels.
    highDpi.setDotsPerMeterX(11811); // 300 dpi
    highDpi.setDotsPerMeterY(11811);
    QFont points(QStringLiteral("宋体"));
    points.setPointSize(18);
    DrawTextAt(lowDpi, points, Qt::white, kLine, opTopLeft, 0, 0);
    DrawTextAt(highDpi, points, Qt::white, kLine, opTopLeft, 0, 0);
    // The resolutions are made equal again before comparing, so only the drawn pixels can differ.
    highDpi.setDotsPerMeterX(lowDpi.dotsPerMeterX());
    highDpi.setDotsPerMeterY(lowDpi.dotsPerMeterY());
    EXPECT_EQ(highDpi, lowDpi);
}

TEST(RenderTextBitmap, WhiteBitmapTwoPixelsLargerThanTheText)
{
    // Starting from a 5x5 RGB32 image shows that the call replaces both the size and the format.
    QImage bitmap(5, 5, QImage::Format_RGB32);
    RenderTextBitmap(bitmap, lyricFont(), Qt::red, kLine);
    EXPECT_EQ(bitmap.format(), QImage::Format_BGR888);
    EXPECT_EQ(bitmap.size(), TextExtent(lyricFont(), kLine) + QSize(2, 2));
    const QRect ink = nonWhiteArea(bitmap);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_TRUE(bitmap.rect().contains(ink));
    // The bottom-right corner lies in the two-pixel margin, so it stays white.
    EXPECT_EQ(bitmap.pixel(bitmap.width() - 1, bitmap.height() - 1), qRgb(255, 255, 255));
    // Some pixel carries the font colour itself, not just anti-aliased edges.
    bool pureRed = false;
    for (int y = 0; y < bitmap.height() && !pureRed; ++y)
        for (int x = 0; x < bitmap.width() && !pureRed; ++x)
            pureRed = bitmap.pixel(x, y) == qRgb(255, 0, 0);
    EXPECT_TRUE(pureRed);
}

TEST(RenderTextBitmap, BoldIsMeasuredButNotDrawn)
{
    QImage bold;
    QImage plain;
    // The bold font measures at least as wide as the plain one, so the bitmap is sized from the
    // bold measurement even though the glyphs drawn are plain.
    RenderTextBitmap(bold, lyricFont(true), Qt::black, kLine);
    RenderTextBitmap(plain, lyricFont(false), Qt::black, kLine);
    EXPECT_EQ(bold.size(), TextExtent(lyricFont(true), kLine) + QSize(2, 2));
    ASSERT_GE(bold.width(), plain.width());
    ASSERT_EQ(bold.height(), plain.height());
    // Same glyphs as the plain rendering, white space to the right of them.
    EXPECT_EQ(bold.copy(plain.rect()), plain);
    // The extra columns beyond the plain width hold no ink at all.
    EXPECT_TRUE(nonWhiteArea(bold.copy(plain.width(), 0, bold.width() - plain.width(), bold.height())).isEmpty());
}

TEST(RenderTextBitmap, EmptyTextGivesASmallWhiteBitmap)
{
    QImage bitmap;
    // With no text, the bitmap is just the two-pixel margin wide; its height is not checked.
    RenderTextBitmap(bitmap, lyricFont(), Qt::black, QString());
    EXPECT_EQ(bitmap.width(), 2);
    EXPECT_TRUE(nonWhiteArea(bitmap).isEmpty());
}

// A text far larger than the frame it goes onto: only what the frame can show
// is rendered.
TEST(RenderTextBitmap, NeverLargerThanTheFrame)
{
    QFont font(QStringLiteral("宋体"));
    const struct {
        QString text;
        int pixels;
        QSize frame;
    } cases[] = {
        {QString(300000, QChar(0x6B4C)), 24, {320, 240}}, // a 300,000-character lyric line
        {QStringLiteral("水印"), 683, {800, 600}},         // the largest font
        {QString(300000, QChar(0x6C34)), 683, {800, 600}},
    };
    for (const auto &c : cases) {
        font.setPixelSize(c.pixels);
        QImage bitmap;
        // The fifth argument is the frame size the bitmap is clipped to.
        RenderTextBitmap(bitmap, font, Qt::black, c.text, c.frame);
        EXPECT_LE(bitmap.width(), c.frame.width()) << c.pixels;
        EXPECT_LE(bitmap.height(), c.frame.height()) << c.pixels;
        EXPECT_EQ(bitmap.format(), QImage::Format_BGR888);
        // Counts pixels darker than mid-grey; more than 100 of them shows that black text survived
        // the clipping.
        int dark = 0;
        for (int y = 0; y < bitmap.height(); ++y)
            for (int x = 0; x < bitmap.width(); ++x)
                dark += qGray(bitmap.pixel(x, y)) < 128;
        EXPECT_GT(dark, 100) << c.pixels; // the text is there
    }
}
