// GIFs whose frames declare themselves far larger than their logical screen:
// only the screen can be seen, so every road that shows such a GIF (GIF to
// video, LoadGifFrame, the picture dialog's preview, the picture watermark,
// the effect clip reader) decodes no more than the screen holds and its
// memory stays bounded by it.

#include "gif/GifFixtures.h"
#include "support/EngineEnvironment.h"
#include "support/ErrorOf.h"
#include "support/PeakMemory.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include "app/PicturePreviewPane.h"
#include "compose/EffectClipFrames.h"
#include "compose/FrameComposer.h"
#include "compose/GifFrame.h"
#include "compose/Pictures.h"
#include "gif/GifPicture.h"
#include "tools/Gif2Video.h"
#include "tools/GifPictureFrames.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

const bool usesRealEngine = UseRealEngine();

constexpr int ScreenWidth = 40;
constexpr int ScreenHeight = 30;
const QRect Screen(0, 0, ScreenWidth, ScreenHeight);
// What a road may take beyond the screen's pixels: the decoders' and the
// encoder's own buffers. Reading the frames whole takes gigabytes.
constexpr long PeakLimitKb = 64 * 1024;

struct Placed {
    int left, top, width, height;
    bool interlaced = false;
};

// The frames on a 40 × 30 screen with a global table of four greys; each
// frame's data codes one pixel of colour 1 and ends, so the rest of the frame
// is colour 0.
QByteArray GifOf(const QList<Placed> &frames)
{
    QByteArray gif = GifStart(ScreenWidth, ScreenHeight, 2);
    for (const Placed &f : frames)
        gif += GraphicControl(10) + ImageDescriptor(f.left, f.top, f.width, f.height, f.interlaced) + char(2) +
               SubBlocks(PackCodes({{4, 3}, {1, 3}, {5, 3}}));
    return gif + ';';
}

struct Case {
    const char *name;
    QByteArray bytes;
};

QList<Case> Cases()
{
    const QList<Placed> huge(13, Placed{0, 0, 10240, 7680});
    const QList<Placed> interlaced(13, Placed{0, 0, 10240, 7680, true});
    return {
        {"13 frames of 10240 x 7680 in 319 bytes", GifOf(huge)},
        {"13 interlaced frames of 10240 x 7680", GifOf(interlaced)},
        {"frames over the pixel budget when read whole", GifOf({{0, 0, 65535, 65535}, {0, 0, 65535, 65535}})},
        {"a frame from the corner on and one wholly off the screen",
         GifOf({{0, 0, ScreenWidth, ScreenHeight}, {30, 20, 20000, 20000}, {100, 0, 5000, 5000}})},
    };
}

class GifFramesBeyondScreenTest : public ::testing::Test {
protected:
    TempDir dir;
    void SetUp() override { ASSERT_TRUE(EngineLibrariesLoaded()); }
};

} // namespace

TEST_F(GifFramesBeyondScreenTest, EveryRoadDecodesOnlyTheScreen)
{
    const QList<Case> cases = Cases();
    ASSERT_EQ(cases[0].bytes.size(), 319);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString gif = dir.write("beyond.gif", c.bytes);
        const int count = GetPictureFrameCount(gif);
        ASSERT_GE(count, 2);

        // GIF to video: the frames the converter renders, and the whole run.
        {
            TGifPictureSource source(gif);
            EXPECT_LE(source.Picture().FrameList().PixelTotal(), qint64(count) * ScreenWidth * ScreenHeight);
            for (int i = 0; i < source.FrameCount(); ++i) {
                EXPECT_TRUE(Screen.contains(source.FrameInfo(i).Bounds) ||
                            !Screen.intersects(source.FrameInfo(i).Bounds))
                    << i;
                EXPECT_LE(source.RenderFrame(i).width(), ScreenWidth) << i;
            }
        }
        const QString video = dir.file("beyond.mp4");
        const long videoKb = PeakGrowthKb([&] { EXPECT_EQ(ErrorOf([&] { GifToVideo(gif, video); }), "(no error)"); });
        EXPECT_LT(videoKb, PeakLimitKb);
        EXPECT_GT(QFileInfo(video).size(), 0);

        // LoadGifFrame: each frame's own picture within the screen.
        const long frameKb = PeakGrowthKb([&] {
            for (int i = 0; i < count; ++i) {
                QImage bitmap;
                EXPECT_EQ(ErrorOf([&] { LoadGifFrame(gif, bitmap, i); }), "(no error)") << i;
                EXPECT_LE(bitmap.width(), ScreenWidth) << i;
                EXPECT_LE(bitmap.height(), ScreenHeight) << i;
            }
        });
        EXPECT_LT(frameKb, PeakLimitKb);

        // The picture dialog's preview: the animation holds the screen's pixels.
        const long previewKb = PeakGrowthKb([&] {
            PicturePreviewPane pane;
            pane.showFile(gif);
            ASSERT_NE(pane.animation(), nullptr);
            EXPECT_EQ(pane.sizeText(), QStringLiteral("40 × 30 像素"));
            EXPECT_EQ(pane.shownImage().size(), QSize(ScreenWidth, ScreenHeight));
            EXPECT_LE(pane.animation()->FrameList().PixelTotal(), qint64(count) * ScreenWidth * ScreenHeight);
        });
        EXPECT_LT(previewKb, PeakLimitKb);

        // The picture watermark, stepping through its frames twice.
        const long watermarkKb = PeakGrowthKb([&] {
            QImage white(160, 120, QImage::Format_RGB32);
            white.fill(Qt::white);
            const QString picture = dir.file("white.png");
            ASSERT_TRUE(white.save(picture));
            TSlideshowFrameSettings settings;
            settings.frameSize = QSize(160, 120);
            settings.frameTime = 100000;
            settings.pictures = {picture};
            settings.watermarkPath = gif;
            settings.watermarkFrameCount = count;
            settings.watermarkPlace = {opTopLeft, 0, 0};
            TFrameComposer composer(std::move(settings));
            composer.BeginSlot(0);
            QImage frame;
            for (int n = 1; n <= 2 * count; ++n)
                composer.ComposeFrame(frame, n);
            EXPECT_EQ(frame.size(), QSize(160, 120));
        });
        EXPECT_LT(watermarkKb, PeakLimitKb);

        // The effect clip reader, the file lying under a clip's name: the
        // kept-clip check, and a slot's frames with and without held ones.
        const long clipKb = PeakGrowthKb([&] {
            EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(DecodedClipFrameCount(gif), count); }), "(no error)");
            for (const int held : {0, 2}) {
                TEffectClipFrames clip(gif, held);
                ASSERT_EQ(clip.FrameCount(), count);
                clip.WholePictureFrames();
                for (int i = 0; i < count; ++i) {
                    QImage bitmap;
                    EXPECT_EQ(ErrorOf([&] { clip.RenderFrame(i, bitmap); }), "(no error)") << held << " " << i;
                    EXPECT_LE(bitmap.width(), ScreenWidth) << held << " " << i;
                    EXPECT_LE(bitmap.height(), ScreenHeight) << held << " " << i;
                }
            }
        });
        EXPECT_LT(clipKb, PeakLimitKb);
    }
}
