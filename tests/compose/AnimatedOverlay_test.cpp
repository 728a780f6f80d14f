// The frames of an animated mask or watermark, read once per run: frame k,
// however many rounds the run has gone, is the frame that reading frame
// k mod n of the file on its own gives.

#include "compose/AnimatedOverlay.h"

#include "compose/FrameComposer.h"
#include "compose/PictureFit.h"
#include "compose/Pictures.h"
#include "gif/GifFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

constexpr int W = 160;
constexpr int H = 120;

QByteArray Filled(int width, int height, int first, int second)
{
    QByteArray indices(qsizetype(width) * height, char(first));
    for (qsizetype i = 0; i < indices.size(); i += 3)
        indices[i] = char(second);
    return indices;
}

// Five frames on a 24 × 12 screen of four greys (index 3 is white): placed
// frames, every disposal and a transparent colour, so each frame as shown
// depends on the ones before it.
QString WriteAnimation(const TempDir &dir)
{
    QByteArray gif = GifStart(24, 12, 4);
    gif += GraphicControl(10, 1) + ImageDescriptor(0, 0, 24, 12) + PlainImageData(Filled(24, 12, 0, 1));
    gif += GraphicControl(10, 2) + ImageDescriptor(4, 3, 10, 6) + PlainImageData(Filled(10, 6, 2, 0));
    gif += GraphicControl(10, 3, 1) + ImageDescriptor(12, 2, 6, 6) + PlainImageData(Filled(6, 6, 1, 2));
    gif += GraphicControl(10, 0) + ImageDescriptor(2, 2, 20, 8) + PlainImageData(Filled(20, 8, 3, 2));
    gif += GraphicControl(10, 1, 0) + ImageDescriptor(16, 4, 8, 8) + PlainImageData(Filled(8, 8, 0, 1));
    return dir.write("animation.gif", gif + ';');
}

constexpr int FrameCount = 5;

// Frame `index` as reading it on its own gives it, then scaled.
QImage ReadAlone(const QString &path, int index, double factor)
{
    QImage frame;
    float dpi = 0;
    LoadPictureFrameGdip(path, frame, dpi, index);
    ScaleBitmap(frame, factor);
    return frame;
}

} // namespace

TEST(AnimatedOverlay, FramesPastTheFirstRoundAreThoseOfTheFile)
{
    TempDir dir;
    const QString path = WriteAnimation(dir);
    ASSERT_EQ(GetPictureFrameCount(path), FrameCount);
    QList<QImage> alone;
    for (int i = 0; i < FrameCount; ++i)
        alone << ReadAlone(path, i, 1.5);
    ASSERT_NE(alone[1], alone[2]);

    const struct {
        const char *name;
        int64_t keptBytesLimit;
        int framesRead; // after three rounds
    } cases[] = {
        {"kept", TAnimatedOverlay::KeptBytesLimit, FrameCount},
        {"read on when too large to keep", 2 * alone[0].sizeInBytes(), 3 * FrameCount},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TAnimatedOverlay overlay(path, FrameCount, [](QImage &frame) { ScaleBitmap(frame, 1.5); }, c.keptBytesLimit);
        for (int k = 0; k < 3 * FrameCount; ++k)
            EXPECT_EQ(overlay.Next(), alone[k % FrameCount]) << k;
        EXPECT_EQ(overlay.FramesRead(), c.framesRead);
    }
}

TEST(AnimatedOverlay, AFrameTheReaderLacksIsReportedWhenItsTurnComes)
{
    TempDir dir;
    const QString path = WriteAnimation(dir);
    TAnimatedOverlay overlay(path, FrameCount + 1, {});
    for (int k = 0; k < FrameCount; ++k)
        overlay.Next();
    try {
        overlay.Next();
        ADD_FAILURE() << "no error";
    } catch (const QxError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("文件中图片序号不能大于或等于5\r\n") + path);
    }
}

TEST(AnimatedOverlay, TheComposerDrawsAnAnimatedWatermarkAndMaskFrameByFrameRoundAfterRound)
{
    TempDir dir;
    const QString mark = WriteAnimation(dir);
    QImage white(W, H, QImage::Format_RGB32);
    white.fill(Qt::white);
    const QString picture = dir.file("white.png");
    ASSERT_TRUE(white.save(picture));

    TSlideshowFrameSettings s;
    s.frameSize = QSize(W, H);
    s.frameTime = 100000;
    s.pictures = {picture};
    s.watermarkPath = mark;
    s.watermarkFrameCount = FrameCount;
    s.watermarkScalePercent = 200;
    s.watermarkPlace = {opBottomRight, 0, 0};
    s.useMask = true;
    s.maskPath = mark;
    s.maskFrameCount = FrameCount;
    TFrameComposer composer(s);
    composer.BeginSlot(0);

    QImage fitted = white.convertToFormat(QImage::Format_BGR888);
    FitBitmapToFrame(fitted, W, H);
    for (int n = 1; n <= 3 * FrameCount + 2; ++n) {
        const int k = (n - 1) % FrameCount;
        QImage mask;
        float dpi = 0;
        LoadPictureFrameGdip(mark, mask, dpi, k);
        StretchBitmap(mask, W, H);
        QImage expected = fitted;
        ComposeOverlays(expected, {OverlayLayer::Mask(mask),
                                   OverlayLayer::Bitmap(ReadAlone(mark, k, 2.0), s.watermarkPlace)});
        QImage frame;
        composer.ComposeFrame(frame, n);
        EXPECT_EQ(frame, expected) << n;
    }
}
