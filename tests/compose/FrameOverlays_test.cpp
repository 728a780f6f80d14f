/*
 * Tests ComposeOverlays, which draws a list of OverlayLayer values onto a frame. The first test
 * builds the expected frame by calling DrawBitmapAt, DrawTextAt and RenderTextBitmap directly in
 * the same order, so each layer kind must equal exactly those calls. Other tests cover the order
 * of layers, layers that draw nothing and the conversion of frames in another format to BGR888.
 */
#include "compose/FrameOverlays.h"

#include "compose/BitmapBlend.h"
#include "compose/TextOverlay.h"
#include "support/SongtiFont.h"

#include <gtest/gtest.h>

namespace {

QImage filled(int w, int h, const QColor &color)
{
    QImage image(w, h, QImage::Format_BGR888);
    image.fill(color);
    return image;
}

// A gradient frame, so a misplaced overlay cannot hide.
QImage gradientFrame(int w, int h)
{
    // BGR888 stores blue, green, red per pixel, so blue grows with x, green with y and red with x
    // + y, each wrapping at 256.
    QImage image(w, h, QImage::Format_BGR888);
    for (int y = 0; y < h; ++y) {
        uchar *row = image.scanLine(y);
        for (int x = 0; x < w; ++x) {
            row[3 * x] = uchar(x * 3);
            row[3 * x + 1] = uchar(y * 5);
            row[3 * x + 2] = uchar(x + y);
        }
    }
    return image;
}

} // namespace

TEST(FrameOverlays, LayersAreDrawnInOrderWithTheOverlayRoutines)
{
    // A mask with a white (transparent) centre, a watermark with a white
    // border, plain and rendered text, one layer of each kind.
    QImage mask = filled(80, 60, Qt::darkGreen);
    // The white centre spans x 20..59, y 15..44 and is keyed out as transparent.
    for (int y = 15; y < 45; ++y)
        for (int x = 20; x < 60; ++x)
            mask.setPixelColor(x, y, Qt::white);
    // Two-pixel white border around a blue core at x 2..9, y 2..7; the border is keyed away.
    QImage watermark = filled(12, 10, Qt::white);
    for (int y = 2; y < 8; ++y)
        for (int x = 2; x < 10; ++x)
            watermark.setPixelColor(x, y, Qt::blue);
    const OverlayFont textFont = SongtiFont(14, Qt::red, true);
    const OverlayFont lyricFont = SongtiFont(12, Qt::yellow);

    const QList<OverlayLayer> layers = {
        OverlayLayer::Mask(mask),
        OverlayLayer::Bitmap(watermark, {opGivenXY, 25, 20}),
        OverlayLayer::Text(QStringLiteral("水印"), textFont, {opCenter, 0, 0}),
        OverlayLayer::RenderedText(QStringLiteral("歌词"), lyricFont, {opBottomLeft, 0, 0}),
    };
    QImage composed = gradientFrame(80, 60);
    ComposeOverlays(composed, layers);

    QImage expected = gradientFrame(80, 60);
    // A mask layer matches the mask drawn centred at offset 0, scale 100, with white as the key
    // colour.
    DrawBitmapAt(expected, mask, opCenter, 0, 0, 100, kWhiteKeyColor);
    DrawBitmapAt(expected, watermark, opGivenXY, 25, 20, 100, kWhiteKeyColor);
    DrawTextAt(expected, textFont.font, textFont.color, QStringLiteral("水印"), opCenter, 0, 0);
    QImage lyric;
    RenderTextBitmap(lyric, lyricFont.font, lyricFont.color, QStringLiteral("歌词"));
    // A RenderedText layer matches text rendered to a bitmap and then blended with white keyed,
    // unlike a Text layer, which draws straight onto the frame.
    DrawBitmapAt(expected, lyric, opBottomLeft, 0, 0, 100, kWhiteKeyColor);

    EXPECT_EQ(composed, expected);
    EXPECT_NE(composed, gradientFrame(80, 60));
    // The watermark's blue shows where the mask's centre let it through.
    EXPECT_EQ(composed.pixelColor(28, 23), QColor(Qt::blue));
    // Outside the centre the mask's own colour covers the gradient.
    EXPECT_EQ(composed.pixelColor(2, 2), QColor(Qt::darkGreen));
}

TEST(FrameOverlays, LaterLayersCoverEarlierOnes)
{
    // Both at the top-left corner: the blue 5 × 5 drawn second sits on the red 10 × 10.
    const QList<OverlayLayer> layers = {OverlayLayer::Bitmap(filled(10, 10, Qt::red), {opTopLeft, 0, 0}),
                                        OverlayLayer::Bitmap(filled(5, 5, Qt::blue), {opTopLeft, 0, 0})};
    QImage frame = filled(20, 20, Qt::black);
    ComposeOverlays(frame, layers);
    EXPECT_EQ(frame.pixelColor(2, 2), QColor(Qt::blue));
    EXPECT_EQ(frame.pixelColor(7, 7), QColor(Qt::red));
    EXPECT_EQ(frame.pixelColor(12, 12), QColor(Qt::black));
}

TEST(FrameOverlays, EmptyLayersAndNoPositionDrawNothing)
{
    const QImage before = gradientFrame(40, 30);
    // A null bitmap, opNone positions and empty strings each leave the frame untouched.
    const QList<OverlayLayer> layers = {
        OverlayLayer::Bitmap(QImage(), {opTopLeft, 0, 0}),
        OverlayLayer::Bitmap(filled(5, 5, Qt::red), {opNone, 0, 0}),
        OverlayLayer::Text(QString(), SongtiFont(12, Qt::red), {opCenter, 0, 0}),
        OverlayLayer::Text(QStringLiteral("x"), SongtiFont(12, Qt::red), {opNone, 0, 0}),
        OverlayLayer::RenderedText(QString(), SongtiFont(12, Qt::red), {opCenter, 0, 0}),
    };
    QImage frame = before;
    ComposeOverlays(frame, layers);
    EXPECT_EQ(frame, before);
}

TEST(FrameOverlays, AFrameOfAnotherFormatBecomes24Bit)
{
    QImage frame(16, 16, QImage::Format_RGB32);
    frame.fill(Qt::black);
    // The RGB32 frame is converted before the bitmap is drawn.
    ComposeOverlays(frame, {OverlayLayer::Bitmap(filled(4, 4, Qt::green), {opTopLeft, 0, 0})});
    EXPECT_EQ(frame.format(), QImage::Format_BGR888);
    EXPECT_EQ(frame.pixelColor(1, 1), QColor(Qt::green));
}
