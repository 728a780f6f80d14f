/*
 * Tests the GIF clip makers. ClipCounts splits a frame count into moving and still frames with a
 * delay, and CapturePercent gives the show percent each moving frame is captured at. Each written
 * clip is read back three ways: by the program's reader, by the picture loader and by gifsicle.
 * Its moving frames are compared with frames captured from a TTransitionPlayer seeded the same
 * way. Other tests cover the global StopRequested flag, errors coming back from SaveClipThread,
 * and the refusal of a clip started while another is being made.
 */
#include "support/TempDir.h"

#include "common/Random.h"
#include "common/StopFlag.h"
#include "compose/GifFrame.h"
#include "compose/Pictures.h"
#include "effects/EffectClip.h"
#include "effects/EffectClipStyle.h"
#include "effects/TransitionPlayer.h"
#include "gif/ClipFrameList.h"
#include "gif/ClipWriter.h"
#include "gif/GifPicture.h"
#include "platform/Error.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Four flat quarters: few colours, so the GIF keeps them exactly.
QImage Quarters(int w, int h)
{
    QImage image(w, h, QImage::Format_BGR888);
    const QRgb colours[] = {qRgb(200, 30, 30), qRgb(30, 160, 40), qRgb(20, 40, 210), qRgb(250, 220, 0)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, colours[(x * 2 / w) + 2 * (y * 2 / h)]);
    return image;
}

struct GifsicleInfo {
    int images = -1;
    QList<int> delays; // hundredths of a second, per image
};

GifsicleInfo Gifsicle(const QString &path)
{
    QProcess process;
    // Needs gifsicle on PATH; if it does not run, images stays -1 and the checks that use it fail.
    process.start("gifsicle", {"--info", path});
    EXPECT_TRUE(process.waitForFinished(60000));
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    GifsicleInfo info;
    // The first "N image" or "N images" in the output gives the count.
    const QRegularExpressionMatch count = QRegularExpression(R"((\d+) images?)").match(text);
    if (count.hasMatch())
        info.images = count.captured(1).toInt();
    // Each block starts at "+ image #" and runs over the following lines that do not start with
    // two spaces and "+".
    QRegularExpressionMatchIterator it = QRegularExpression(R"(\+ image #\d+[^\n]*(?:\n(?!  \+)[^\n]*)*)").globalMatch(text);
    while (it.hasNext()) {
        const QString block = it.next().captured(0);
        const QRegularExpressionMatch delay = QRegularExpression(R"(delay (\d+(?:\.\d+)?)s)").match(block);
        // For example, "delay 0.2s" becomes 20 hundredths; a block with no delay counts as 0.
        info.delays << (delay.hasMatch() ? qRound(delay.captured(1).toDouble() * 100) : 0);
    }
    return info;
}

// The frame the player shows at `percent` of a show of `style`, the
// generator seeded as the maker's was.
QImage PlayerFrame(const QImage &picture, int style, int percent, uint32_t seed)
{
    // Reseeding as the maker was seeded lets styles that draw random numbers give the same frame.
    SetRandSeed(seed);
    TTransitionPlayer player;
    player.SetColor(Qt::white);
    // In manual mode the show does not advance by itself, and SetPlayPercent moves it straight to
    // the percent.
    player.SetManual(true);
    player.SetAutoSize(true);
    player.SetStyle(style);
    player.SetPicture(picture);
    player.StartShow();
    player.SetPlayPercent(percent);
    return player.CaptureShowFrame().convertToFormat(QImage::Format_BGR888);
}

QImage ClipFrame(const QString &path, int index)
{
    QImage frame;
    LoadGifFrame(path, frame, index);
    return frame.convertToFormat(QImage::Format_BGR888);
}

enum Kind { Still, Water, Transition };

} // namespace

TEST(EffectClip, CountsOfAClip)
{
    const struct {
        int count, still, delayMs, s, m, d;
    } rows[] = {{10, 5, 200, 5, 5, 20}, {3, 100, 200, 0, 3, 20}, {2, 5, 5, 0, 2, 0},
                {100, 0, 333, 0, 100, 33}, {10, -4, 9, 0, 10, 0}, {1, 5, 100, 0, 1, 10}};
    for (const auto &r : rows) {
        const TClipCounts c = ClipCounts(r.count, r.delayMs, r.still);
        EXPECT_EQ(c.Still, r.s) << r.count << "/" << r.still;
        EXPECT_EQ(c.Moving, r.m) << r.count << "/" << r.still;
        EXPECT_EQ(c.Delay, r.d) << r.delayMs;
    }
    EXPECT_EQ(CapturePercent(1, 5), 20);
    EXPECT_EQ(CapturePercent(5, 5), 100);
    // Rounds up: 100 * 1 / 3 = 33.3 gives 34, and 200 / 3 gives 67.
    EXPECT_EQ(CapturePercent(1, 3), 34);
    EXPECT_EQ(CapturePercent(2, 3), 67);
    EXPECT_EQ(CapturePercent(3, 3), 100);
    EXPECT_EQ(CapturePercent(1, 100), 1);
}

TEST(EffectClip, WrittenClipsReadBackWithTheirFramesAndDelays)
{
    TempDir dir;
    const QImage picture = Quarters(64, 48);
    const struct {
        const char *name;
        Kind kind;
        int count, still, delayMs, style;
        int frames, delay;
    } rows[] = {
        {"transition 10/5", Transition, 10, 5, 200, 1, 10, 20},
        {"water 10/5", Water, 10, 5, 200, 0, 10, 20},
        {"transition 3/100", Transition, 3, 100, 200, 1, 3, 20},
        {"transition 2/5", Transition, 2, 5, 200, 1, 2, 20},
        {"transition 100/0", Transition, 100, 0, 50, 1, 100, 5},
        {"water 100/0", Water, 100, 0, 50, 0, 100, 5},
        {"still 100", Still, 100, 0, 50, 0, 100, 5},
        {"still delay 5", Still, 4, 0, 5, 0, 4, 0},
        {"style 0", Transition, 6, 2, 200, 0, 6, 20},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        // The case name becomes a file name once spaces and slashes are replaced.
        const QString path = dir.file(QString::fromLatin1(r.name).replace(' ', '_').replace('/', '-') + ".gif");
        const uint32_t seed = 4242;
        SetRandSeed(seed);
        bool written = false;
        switch (r.kind) {
        case Still:
            written = MakeStaticClip(picture, r.count, r.delayMs, path);
            break;
        case Water:
            written = MakeWaterClip(picture, r.count, r.delayMs, path, r.still);
            break;
        case Transition:
            written = MakeTransitionClipOfStyle(picture, r.count, r.delayMs, path, r.still, r.style);
            break;
        }
        ASSERT_TRUE(written);

        // The program's own reader (its model counts the closing comment as a
        // further frame) and the picture loader's count.
        TGIFPicture gif;
        gif.LoadFromFile(path);
        // This reader counts one frame more than the others do.
        EXPECT_EQ(gif.FrameList().FrameTotal(), r.frames + 1);
        EXPECT_EQ(GetPictureFrameCount(path), r.frames);
        const GifsicleInfo info = Gifsicle(path);
        EXPECT_EQ(info.images, r.frames);
        ASSERT_EQ(info.delays.size(), r.frames);
        for (int delay : info.delays)
            ASSERT_EQ(delay, r.delay);

        const TClipCounts counts = ClipCounts(r.count, r.delayMs, r.still);
        // Frames from Moving onward are still frames, each equal to the picture.
        for (int i = counts.Moving; i < r.frames; ++i)
            EXPECT_EQ(ClipFrame(path, i), picture) << "still frame " << i;
        if (r.kind == Transition) {
            // Moving frame k is the show at ceil(100 k / F) percent.
            for (int k = 1; k <= counts.Moving; k += std::max(1, counts.Moving / 7)) {
                const int percent = CapturePercent(k, counts.Moving);
                EXPECT_EQ(ClipFrame(path, k - 1), PlayerFrame(picture, r.style, percent, seed))
                    << "frame " << k << " at " << percent << "%";
            }
            // The last moving frame, at 100 %, is the complete picture.
            EXPECT_EQ(ClipFrame(path, counts.Moving - 1), picture);
            if (r.style == 0) {
                // The system window colour (white), the colour of a fitted
                // picture's margins, not the grey of the main window.
                QImage background(picture.size(), QImage::Format_BGR888);
                background.fill(Qt::white);
                // In style 0, every moving frame before the last shows only the background.
                for (int k = 0; k < counts.Moving - 1; ++k)
                    EXPECT_EQ(ClipFrame(path, k), background) << "frame " << k;
            }
        }
    }
}

TEST(EffectClip, WaterRipplesMoveThePicture)
{
    TempDir dir;
    const QImage picture = Quarters(320, 240);
    const QString path = dir.file("water.gif");
    SetRandSeed(4242);
    // 4 frames with 1 still leave frames 0 to 2 moving and frame 3 still, so frame 3 must equal
    // the picture.
    ASSERT_TRUE(MakeWaterClip(picture, 4, 100, path, 1));
    EXPECT_NE(ClipFrame(path, 0), picture);
    EXPECT_NE(ClipFrame(path, 2), ClipFrame(path, 0));
    EXPECT_EQ(ClipFrame(path, 3), picture);
}

TEST(EffectClip, TheCapturedFramesAt20To100Percent)
{
    // The defaults: 5 moving frames at 20, 40, 60, 80 and 100 %, then 5 still.
    TempDir dir;
    const QImage picture = Quarters(40, 30);
    const QString path = dir.file("c.gif");
    SetRandSeed(99);
    ASSERT_TRUE(MakeTransitionClipOfStyle(picture, 10, 200, path, 5, 3));
    const int percents[] = {20, 40, 60, 80, 100};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(ClipFrame(path, k), PlayerFrame(picture, 3, percents[k], 99)) << percents[k];
}

TEST(EffectClip, OneSeedGivesTheSameClip)
{
    TempDir dir;
    const QImage picture = Quarters(48, 36);
    QList<QByteArray> bytes;
    for (int run = 0; run < 2; ++run) {
        const QString path = dir.file(QString("r%1.gif").arg(run));
        SetRandSeed(1234);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(MakeEffectClip(picture, 6, 100, path + QString::number(i), 2));
        QByteArray all;
        for (int i = 0; i < 3; ++i) {
            QFile file(path + QString::number(i));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            all += file.readAll();
        }
        bytes << all;
    }
    EXPECT_EQ(bytes[0], bytes[1]);
}

TEST(EffectClip, AStopLeavesNoFile)
{
    TempDir dir;
    const QImage picture = Quarters(32, 24);
    const QString path = dir.file("stopped.gif");
    // Set while the show runs: the maker notices it at its next frame.
    QTimer::singleShot(0, [] { StopRequested = true; });
    EXPECT_FALSE(MakeTransitionClipOfStyle(picture, 10, 200, path, 5, 7));
    EXPECT_FALSE(QFile::exists(path));
    // The flag is global, so it is cleared here to keep later tests from being stopped.
    StopRequested = false;
}

TEST(EffectClip, ASaveStoppedInTheWorkerLeavesNoFileAndErrorsComeBackHere)
{
    TempDir dir;
    // Large frames, so the save is still running when the stop comes.
    TImgMView frames;
    QImage noise(1200, 900, QImage::Format_BGR888);
    // A fixed seed makes the noise the same on every run.
    LocalRandom random(5);
    for (int y = 0; y < noise.height(); ++y) {
        uchar *row = noise.scanLine(y);
        // A BGR888 row holds three bytes per pixel.
        for (int x = 0; x < noise.width() * 3; ++x)
            row[x] = uchar(random.next(256));
    }
    for (int i = 0; i < 12; ++i)
        frames.AppendImage(noise);
    StopRequested = true; // seen on the first poll, set again on every one
    const QString path = dir.file("cancelled.gif");
    // The stopped save returns false and leaves no file at the path.
    EXPECT_FALSE(SaveClipThread(frames, path));
    EXPECT_FALSE(QFile::exists(path));
    StopRequested = false;

    // A folder that does not exist: the writer's error, raised on this thread.
    TImgMView one;
    one.AppendImage(QImage(8, 8, QImage::Format_BGR888));
    // The writer fails on the worker thread, but the QxError is thrown from this call.
    EXPECT_THROW(SaveClipThread(one, dir.file("missing/folder/x.gif")), QxError);
}

TEST(EffectClip, OnlyOneClipAtATime)
{
    TempDir dir;
    const QImage picture = Quarters(32, 24);
    bool refused = false;
    // Runs inside the first clip's event pumps.
    QTimer::singleShot(0, [&] {
        try {
            MakeStaticClip(picture, 2, 100, dir.file("inner.gif"));
        } catch (const QxError &) {
            refused = true;
        }
    });
    // Zero still frames means all ten frames are moving frames.
    ASSERT_TRUE(MakeTransitionClipOfStyle(picture, 10, 100, dir.file("outer.gif"), 0, 5));
    EXPECT_TRUE(refused);
    EXPECT_FALSE(QFile::exists(dir.file("inner.gif")));
}
