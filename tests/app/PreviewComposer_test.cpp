/*
 * Checks ComposePreview against a frame built by hand with the same picture, mask, watermark and
 * text routines in the same order, so any change in how a layer is placed or scaled shows up as a
 * pixel difference. The fixture writes a 200 × 100 JPEG with an EXIF time, a 120 × 100 first
 * picture, a bordered mask and a watermark, and turns every overlay on. Single tests then switch
 * layers off, empty the mask file or break the picture. PreviewStatusText is checked separately
 * for the count of pictures the sound length needs.
 */
#include "app/PreviewComposer.h"

#include "compose/BitmapBlend.h"
#include "compose/PictureFit.h"
#include "compose/Pictures.h"
#include "compose/TextOverlay.h"
#include "platform/Error.h"
#include "platform/ExifJpegFixture.h"
#include "support/SongtiFont.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

namespace {

QImage gradient(int w, int h, int blue)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, blue));
    return image;
}

QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A frame-shaped mask: a coloured border around a white (transparent) window.
QImage maskPicture()
{
    QImage image(50, 50, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 40));
    for (int y = 10; y < 40; ++y)
        for (int x = 10; x < 40; ++x)
            image.setPixel(x, y, qRgb(255, 255, 255));
    return image;
}

QImage watermarkPicture()
{
    QImage image(20, 10, QImage::Format_RGB32);
    // White is the key colour, so only the 16 × 6 blue bar of the watermark gets drawn.
    image.fill(Qt::white);
    for (int y = 2; y < 8; ++y)
        for (int x = 2; x < 18; ++x)
            image.setPixel(x, y, qRgb(20, 20, 200));
    return image;
}

class PreviewComposerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This EXIF date is what the shooting-time layer shows, with dashes in the date part.
        picture = dir.write("photo.jpg", JpegWithExif(gradient(200, 100, 60), "2019:05:01 10:20:30", 0, QImage()));
        first = dir.write("first.png", png(gradient(120, 100, 200)));
        mask = dir.write("mask.png", png(maskPicture()));
        watermark = dir.write("mark.png", png(watermarkPicture()));

        request.picturePath = picture;
        request.firstPicturePath = first;
        // "原尺寸" without fitting makes the output size the first picture's own 120 × 100, not the
        // shown picture's 200 × 100.
        request.size.sizeChoice = QStringLiteral("原尺寸");
        request.size.fitToScreen = false;
        FrameOverlaySettings &s = request.overlays;
        s.maskOn = true;
        s.maskPath = mask;
        s.watermarkPath = watermark;
        // 150 percent scales the watermark by 1.5, matching the ScaleBitmap call in the hand-built
        // frame.
        s.watermarkPercent = 150;
        s.watermarkPlace = {opGivenXY, 5, 6};
        s.text = QStringLiteral("水印");
        s.textFont = SongtiFont(18, Qt::red, true);
        s.textPlace = {opCenter, 10, 10};
        s.lyricSample = QStringLiteral("歌词字体");
        s.lyricFont = SongtiFont(12, QColor(200, 200, 0));
        s.lyricPlace = {opBottomLeft, 10, 10};
        s.timeFont = SongtiFont(10, Qt::magenta);
        s.timePlace = {opTopRight, 10, 10};
    }

    // The frame built step by step with the picture and overlay routines,
    // leaving out the layer `skip` (0 mask .. 4 shooting time; -1 none).
    QImage composedDirectly(int skip = -1) const
    {
        QImage frame;
        LoadPictureFile(picture, frame);
        // The 200 × 100 photo is fitted into the 120 × 100 frame that the first picture sets.
        FitBitmapToFrame(frame, 120, 100);
        if (skip != 0) {
            QImage m;
            LoadPictureFile(mask, m);
            // The mask is stretched over the whole frame and drawn centred with white keyed out,
            // so its window lets the photo show through.
            StretchBitmapGdip(m, 120, 100, Qt::white);
            DrawBitmapAt(frame, m, opCenter, 0, 0, 100, kWhiteKeyColor);
        }
        if (skip != 1) {
            QImage w;
            LoadPictureFile(watermark, w);
            ScaleBitmap(w, 1.5);
            DrawBitmapAt(frame, w, opGivenXY, 5, 6, 100, kWhiteKeyColor);
        }
        const FrameOverlaySettings &s = request.overlays;
        if (skip != 2)
            DrawTextAt(frame, s.textFont.font, s.textFont.color, s.text, opCenter, 10, 10);
        if (skip != 3)
            DrawTextAt(frame, s.lyricFont.font, s.lyricFont.color, s.lyricSample, opBottomLeft, 10, 10);
        if (skip != 4)
            DrawTextAt(frame, s.timeFont.font, s.timeFont.color, QStringLiteral("2019-05-01 10:20:30"),
                       opTopRight, 10, 10);
        return frame;
    }

    TempDir dir;
    QString picture, first, mask, watermark;
    PreviewRequest request;
};

} // namespace

TEST_F(PreviewComposerTest, EveryOverlayOnMatchesAFrameComposedWithTheOverlayRoutines)
{
    const PreviewFrame preview = ComposePreview(request);
    EXPECT_EQ(preview.pictureSize, QSize(200, 100));
    EXPECT_EQ(preview.outputSize, QSize(120, 100)); // from the first picture
    EXPECT_EQ(preview.shootingTime, QStringLiteral("2019-05-01 10:20:30"));
    ASSERT_EQ(preview.frame.format(), QImage::Format_BGR888);

    const QImage expected = composedDirectly();
    EXPECT_EQ(preview.frame, expected);
    // Every layer shows: leaving any one out gives another frame.
    for (int skip = 0; skip < 5; ++skip)
        EXPECT_NE(composedDirectly(skip), expected) << "layer " << skip;
}

TEST_F(PreviewComposerTest, OverlaysThatAreOffOrMissingAreLeftOut)
{
    FrameOverlaySettings &s = request.overlays;
    s.maskOn = false;                        // switched off
    s.watermarkPath = dir.file("gone.png");  // no file there
    // Text made only of spaces counts as no text.
    s.text = QStringLiteral("  ");           // blank
    s.lyricSample.clear();
    // opNone turns the shooting-time layer off even though its font is set.
    s.timePlace = {opNone, 0, 0};
    const PreviewFrame preview = ComposePreview(request);

    QImage plain;
    LoadPictureFile(picture, plain);
    FitBitmapToFrame(plain, 120, 100);
    EXPECT_EQ(preview.frame, plain);
}

TEST_F(PreviewComposerTest, AnEmptyMaskFileIsRemovedAndSkipped)
{
    request.overlays.maskPath = dir.write("empty.png", QByteArray());
    const PreviewFrame preview = ComposePreview(request);
    // ComposePreview deletes the zero-byte mask file and composes as if there were no mask, which
    // is the skip-0 frame.
    EXPECT_FALSE(QFile::exists(request.overlays.maskPath));
    EXPECT_EQ(preview.frame, composedDirectly(0));
}

TEST_F(PreviewComposerTest, APictureThatFailsToLoadRaisesItsLoaderMessage)
{
    request.picturePath = dir.write("broken.jpg", "not a picture");
    try {
        ComposePreview(request);
        FAIL() << "no error";
    } catch (const QxError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("文件不是合法的图像文件!"))) << e.message().toStdString();
        // The loader's message is followed by CRLF and then the path of the picture that failed.
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("\r\n") + request.picturePath));
    }
}

TEST(PreviewStatusText, CountsPicturesTheSoundNeeds)
{
    struct Case {
        qint64 soundUs;
        int delayMs;
        const char *expected;
    };
    // The cases fit a sound length cut to whole seconds, divided by the delay in seconds, with a
    // half going to the even count. For example, 61,999,999 µs is 61 s, 61/2 = 30.5 gives 30, and
    // 63/2 = 31.5 gives 32. Under one second, as with 0 or 900,000 µs, the needed count is left
    // out of the text.
    const Case cases[] = {
        {62'000'000, 2000, "共3个图像,实际需要31个,当前第2个,图像大小:640*480 生成大小:320*240"},
        {61'000'000, 2000, "共3个图像,实际需要30个,当前第2个,图像大小:640*480 生成大小:320*240"},
        {63'000'000, 2000, "共3个图像,实际需要32个,当前第2个,图像大小:640*480 生成大小:320*240"},
        {61'999'999, 2000, "共3个图像,实际需要30个,当前第2个,图像大小:640*480 生成大小:320*240"},
        {0, 2000, "共3个图像,当前第2个,图像大小:640*480 生成大小:320*240"},
        {900'000, 2000, "共3个图像,当前第2个,图像大小:640*480 生成大小:320*240"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PreviewStatusText(3, c.soundUs, c.delayMs, 1, QSize(640, 480), QSize(320, 240)),
                  QString::fromUtf8(c.expected))
            << c.soundUs;
}
