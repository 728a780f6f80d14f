/*
 * Tests the GIF animation painter's timing, looping, frame disposal and lifecycle against small
 * pictures. Each fixture test installs a FakeClock through ClockScope, so delays become exact,
 * repeatable jumps of a counter rather than real sleeps. build() makes whole-screen frames with
 * chosen delays, disposals and loop blocks. Recorder hooks the picture's OnAnim callbacks to log
 * which frames were shown and when. Inline runs finish inside Draw; runs with roOwnThread return
 * from Draw at once, so the test polls with WaitFor until OnAnimEnd has fired and Painters is
 * empty.
 */
#include "gif/GifPainter.h"

#include "gif/GifCorpus.h"
#include "support/ErrorOf.h"
#include "support/ImageDiff.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Time that moves only when the painter waits or sleeps.
class FakeClock final : public TGIFPainterClock {
public:
    // Time starts at 1000 and advances only through Sleep and Wait. Gaps between recorded frame
    // times are therefore exact sums of the delays the painter asked for.
    qint64 NowMs() override { return now_; }
    void Sleep(qint64 ms) override
    {
        // A zero or negative sleep leaves time unchanged, so a run that never sleeps records gaps
        // of 0.
        if (ms > 0)
            now_ += ms;
    }
    // Every requested timeout is logged under the lock, because the painter thread writes waits_
    // while the test thread reads it. An event that is already signalled returns true without
    // moving time. A negative timeout blocks on the real event until the painter is stopped. Any
    // other timeout jumps time forward by the full amount and reports that no event came.
    bool Wait(TGIFWakeEvent &event, qint64 ms) override
    {
        {
            std::lock_guard lock(lock_);
            waits_.push_back(ms);
        }
        if (event.TryTake())
            return true;
        if (ms < 0)
            return event.Wait(-1); // stands still until stopped
        now_ += ms;
        return false;
    }
    std::vector<qint64> waits()
    {
        std::lock_guard lock(lock_);
        return waits_;
    }

private:
    // Atomic because the painter thread moves time while the test thread may read it through
    // NowMs.
    std::atomic<qint64> now_{1000};
    std::mutex lock_;
    std::vector<qint64> waits_;
};

// Installs a clock for its lifetime and then restores the one SetGifPainterClock returned, so a
// fake clock does not outlive its test.
class ClockScope {
public:
    explicit ClockScope(TGIFPainterClock *clock) : previous_(SetGifPainterClock(clock)) {}
    ~ClockScope() { SetGifPainterClock(previous_); }

private:
    TGIFPainterClock *previous_;
};

// build() fills frame i with index 1 + i % 4. Frames 0 to 4 are therefore red, green, blue, yellow
// and then red again. Index 0 (black) is never used.
const QList<QRgb> Colours = {qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)};

struct FrameSpec {
    int delay = 0;       // hundredths of a second; 0 = none given
    int disposal = -1;   // -1: no control extension
};

// Whole-screen 4 x 4 frames of colour 1, 2, 3, ...; a loop block on frame
// `loopFrame` with `loopCount` when loopFrame >= 0.
void build(TGIFPicture &picture, const std::vector<FrameSpec> &frames, int loopFrame = -1, int loopCount = 0)
{
    for (size_t i = 0; i < frames.size(); ++i) {
        QImage bitmap(4, 4, QImage::Format_Indexed8);
        bitmap.setColorTable(Colours);
        bitmap.fill(uint(1 + i % 4));
        picture.AppendFrame(bitmap);
        TGIFSubImage *frame = picture.FrameList().FrameAt(int(i));
        // The loop extension is appended before the control extension of the same frame.
        if (int(i) == loopFrame) {
            auto *loop = new TGIFAppExtNSLoop(frame);
            loop->LoopCount = uint16_t(loopCount);
            frame->FrameExtensions().AppendItem(loop);
        }
        // A frame with neither a delay nor a disposal gets no control extension at all. A delay
        // alone gets one with disposal clamped from -1 to 0.
        if (frames[i].delay > 0 || frames[i].disposal >= 0) {
            auto *control = new TGIFGraphicControlExtension(frame);
            control->SetFrameDelay(uint16_t(frames[i].delay));
            control->SetDisposalMethod(std::max(0, frames[i].disposal));
            frame->FrameExtensions().AppendItem(control);
        }
    }
}

// What a picture's animation did: frames shown, with the clock at each.
struct Recorder {
    // Filled from OnAnimFrame, one entry per frame shown. frames[k] was shown at times[k].
    std::vector<int> frames;
    std::vector<qint64> times;
    int loops = 0;
    // Atomic because WaitFor polls it from the test thread while a painter thread sets it.
    std::atomic<bool> ended{false};

    void attach(TGIFPicture &picture, TGIFPainterClock &clock)
    {
        picture.OnAnimFrame = [this, &clock](const void *sender) {
            // The sender of OnAnimFrame is the painter, which reports the index it is on.
            frames.push_back(static_cast<const TGIFPainter *>(sender)->CurrentFrame());
            times.push_back(clock.NowMs());
        };
        picture.OnAnimLoop = [this](const void *) { ++loops; };
        picture.OnAnimEnd = [this](const void *) { ended = true; };
    }
    // Differences between consecutive frame times. For example, times {1000, 1120, 1240} give
    // {120, 120}.
    std::vector<qint64> gaps() const
    {
        std::vector<qint64> result;
        for (size_t i = 1; i < times.size(); ++i)
            result.push_back(times[i] - times[i - 1]);
        return result;
    }
};

QImage whiteCanvas(int w = 8, int h = 8)
{
    QImage canvas(w, h, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    return canvas;
}

// Draws and, for a painter thread, waits for the end of the animation.
void animate(TGIFPicture &picture, QImage &canvas, Recorder &recorder)
{
    picture.Draw(canvas, canvas.rect());
    if (picture.RenderOptions() & roOwnThread) {
        // Waiting for both conditions means the next case starts with no painter still attached to
        // a picture that is about to be destroyed.
        ASSERT_TRUE(WaitFor([&] { return recorder.ended.load() && picture.Painters.isEmpty(); }));
    }
}

class GifPainterTest : public ::testing::Test {
protected:
    FakeClock clock;
    // Declared after clock, so it is destroyed first. The previous clock is restored before the
    // FakeClock goes away.
    ClockScope scope{&clock};
};

} // namespace

TEST_F(GifPainterTest, FrameDelaysWaitTwelveMillisecondsPerUnit)
{
    // Gap k is the delay of frame k; the last frame's delay (2) is never measured. At 100% a delay
    // of 10 is 10 × 12 = 120 ms. A missing delay (0) also gives 120 and a delay of 1 gives 36. A
    // delay of 5000 gives 60000 ms in a thread but 12000 ms inline. Speed scales inversely: 200%
    // halves 120 to 60 and 50% doubles it to 240.
    const std::vector<FrameSpec> frames = {{10}, {0}, {1}, {5000}, {2}};
    struct Case {
        bool thread;
        int speed;
        std::vector<qint64> gaps; // between the frames shown
    };
    const Case cases[] = {
        {true, 100, {120, 120, 36, 60000}},
        {true, 200, {60, 60, 18, 30000}},
        {false, 100, {120, 120, 36, 12000}},
        {false, 50, {240, 240, 72, 24000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.thread ? "thread " : "inline ") << c.speed);
        TGIFPicture picture;
        build(picture, frames);
        picture.SpeedPercent = c.speed;
        // Without roOwnThread the whole animation runs inside Draw.
        picture.SetRenderOptions(roTransparent | roAnimate | (c.thread ? roOwnThread : 0));
        Recorder recorder;
        recorder.attach(picture, clock);
        QImage canvas = whiteCanvas();
        animate(picture, canvas, recorder);
        EXPECT_EQ(recorder.frames, std::vector<int>({0, 1, 2, 3, 4}));
        EXPECT_EQ(recorder.gaps(), c.gaps);
    }
}

TEST_F(GifPainterTest, LoopCountsGiveThatManyPasses)
{
    struct Case {
        const char *what;
        int loopFrame, loopCount;
        TGIFRenderOptions options;
        std::vector<int> frames;
    };
    const TGIFRenderOptions repeat = roTransparent | roAnimate | roRepeat;
    // With three frames and a loop count of 3, all three passes run. A loop block on frame 1 makes
    // later passes restart at frame 1, giving 0 1 2 then 1 2. Count 0 means for ever, yet inline
    // it gives one pass. Without roRepeat, or with no loop block, there is one pass. Without
    // roAnimate only frame 0 is drawn.
    const Case cases[] = {
        {"no loop block", -1, 0, repeat | roOwnThread, {0, 1, 2}},
        {"three, thread", 0, 3, repeat | roOwnThread, {0, 1, 2, 0, 1, 2, 0, 1, 2}},
        {"three, inline", 0, 3, repeat, {0, 1, 2, 0, 1, 2, 0, 1, 2}},
        {"passes restart at the loop block", 1, 2, repeat, {0, 1, 2, 1, 2}},
        {"for ever means once without a thread", 0, 0, repeat, {0, 1, 2}},
        {"without roRepeat", 0, 3, roTransparent | roAnimate | roOwnThread, {0, 1, 2}},
        {"without roAnimate only one frame", 0, 3, roTransparent | roRepeat, {0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TGIFPicture picture;
        build(picture, {{5}, {5}, {5}}, c.loopFrame, c.loopCount);
        picture.SetRenderOptions(c.options);
        Recorder recorder;
        recorder.attach(picture, clock);
        QImage canvas = whiteCanvas();
        if (c.options & roAnimate) {
            animate(picture, canvas, recorder);
        } else {
            // Without roAnimate a picture draws one frame, no painter.
            picture.Draw(canvas, canvas.rect());
            // Asking for a painter directly with options lacking roAnimate also yields none.
            TGIFPainter *painter = picture.StartPainting(nullptr, &canvas, c.options, canvas.rect());
            EXPECT_EQ(painter, nullptr);
        }
        EXPECT_EQ(recorder.frames, c.frames);
        // Whatever the case, no painter is left attached once the run is over.
        EXPECT_TRUE(picture.Painters.isEmpty());
    }
}

TEST_F(GifPainterTest, ForEverInAThreadUntilStopped)
{
    TGIFPicture picture;
    build(picture, {{5}, {5}}, 0, 0);
    // The default options run in a thread; with a loop count of 0 the animation repeats until
    // stopped.
    picture.SetRenderOptions(DefaultRenderOptions);
    Recorder recorder;
    recorder.attach(picture, clock);
    QImage canvas = whiteCanvas();
    picture.Draw(canvas, canvas.rect());
    // Four completed passes show the thread keeps looping rather than ending after one.
    ASSERT_TRUE(WaitFor([&] { return recorder.loops >= 4; }));
    // Stopping clears the active painter, removes it from Painters and drops the composed bitmap.
    picture.StopActivePainter();
    EXPECT_EQ(picture.ActivePainter, nullptr);
    EXPECT_TRUE(picture.Painters.isEmpty());
    EXPECT_TRUE(picture.ComposedBitmap.isNull());
}

TEST_F(GifPainterTest, SpeedZeroStandsStillAndNegativeSpeedDoesNotWait)
{
    {
        TGIFPicture picture;
        build(picture, {{5}, {5}, {5}});
        // At 0% the painter shows frame 0 and then asks for a single wait of -1, which FakeClock
        // turns into a block on the real event.
        picture.SpeedPercent = 0;
        Recorder recorder;
        recorder.attach(picture, clock);
        QImage canvas = whiteCanvas();
        picture.Draw(canvas, canvas.rect());
        // Blocks until the painter thread has reached its one wait, so the checks below see a
        // settled state.
        ASSERT_TRUE(WaitFor([&] { return clock.waits().size() == 1; }));
        // Runs anything queued to this thread before checking that only frame 0 was shown.
        QCoreApplication::processEvents();
        EXPECT_EQ(recorder.frames, std::vector<int>{0});
        EXPECT_EQ(clock.waits(), std::vector<qint64>{-1});
        picture.StopActivePainter(); // ends the wait
        EXPECT_TRUE(picture.Painters.isEmpty());
    }
    TGIFPicture picture;
    build(picture, {{5}, {5}, {5}});
    // A negative speed makes the painter pass no positive wait, so every gap is 0 on the fake
    // clock.
    picture.SpeedPercent = -1;
    picture.SetRenderOptions(roOwnThread | roAnimate | roTransparent);
    Recorder recorder;
    recorder.attach(picture, clock);
    QImage canvas = whiteCanvas();
    animate(picture, canvas, recorder);
    EXPECT_EQ(recorder.frames, std::vector<int>({0, 1, 2}));
    EXPECT_EQ(recorder.gaps(), std::vector<qint64>({0, 0}));
}

TEST_F(GifPainterTest, DisposalsMatchImageMagickCoalesce)
{
#ifdef __SANITIZE_THREAD__
    // Qt starts the oracle in a child that shares the parent's memory until
    // it execs; the thread checker then loses track of this thread's locks.
    GTEST_SKIP() << "starts child processes";
#endif
    // ImageMagick's -coalesce serves as the reference: it writes each frame as the full screen
    // after earlier disposals. Flattening alpha onto white matches the white canvas the picture
    // draws on.
    TempDir dir;
    const QString gif = dir.file("anim.gif");
    // A red screen; a blue patch restored to the background; a green patch
    // restored to what was before it; yellow on top; a last frame over all.
    const QByteArray bytes = RunTool(
        "convert",
        {"-dispose", "None", "-delay", "10", "-size", "20x16", "xc:red", "-dispose", "Background", "(", "-size",
         "8x6", "xc:blue", "-repage", "20x16+2+3", ")", "-dispose", "Previous", "(", "-size", "6x6", "xc:lime",
         "-repage", "20x16+10+6", ")", "-dispose", "None", "(", "-size", "5x5", "xc:yellow", "-repage",
         "20x16+12+1", ")", "(", "-size", "4x4", "xc:black", "-repage", "20x16+1+11", ")", "-loop", "1", gif},
        gif);
    // An empty result is taken to mean the tool could not run, so the test is skipped rather than
    // failed.
    if (bytes.isEmpty())
        GTEST_SKIP() << "ImageMagick convert is not installed";
    const QString coalesced = dir.file("frame_%d.png");
    ASSERT_FALSE(RunTool("convert", {gif, "-coalesce", "-background", "white", "-alpha", "remove", "-alpha", "off",
                                     coalesced},
                         dir.file("frame_0.png"))
                     .isEmpty());

    TGIFPicture picture;
    picture.LoadFromBytes(bytes);
    ASSERT_EQ(picture.FrameList().FrameTotal(), 5);
    // The same loaded picture is played inline and then in a thread. Both must match the reference
    // frame for frame.
    for (const bool thread : {false, true}) {
        SCOPED_TRACE(thread ? "thread" : "inline");
        picture.SetRenderOptions(roTransparent | roAnimate | (thread ? roOwnThread : 0));
        std::vector<QImage> shown;
        std::atomic<bool> ended{false};
        // A deep copy of ComposedBitmap after each frame, so each entry keeps that frame's state.
        picture.OnAnimFrameDone = [&](const void *) { shown.push_back(picture.ComposedBitmap.copy()); };
        picture.OnAnimEnd = [&](const void *) { ended = true; };
        QImage canvas = whiteCanvas(20, 16);
        picture.Draw(canvas, canvas.rect());
        ASSERT_TRUE(WaitFor([&] { return ended.load(); }));
        ASSERT_EQ(shown.size(), 5u);
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            const QImage expected = QImage(dir.file(QStringLiteral("frame_%1.png").arg(i))).convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(expected.size(), QSize(20, 16));
            const QImage got = shown[size_t(i)].convertToFormat(QImage::Format_RGB32);
            // ChangedArea is empty when the images agree. On a mismatch the message prints both
            // pixels at the first differing point.
            EXPECT_EQ(ChangedArea(got, expected), QRect()) << std::hex << got.pixel(ChangedArea(got, expected).topLeft())
                                                           << " " << expected.pixel(ChangedArea(got, expected).topLeft());
        }
        // Ends the run before the next mode reuses the picture.
        picture.StopAllPainters();
    }
}

TEST_F(GifPainterTest, DisposalTwoRestoresTheFramesAreaBeforeTheNextFrame)
{
    // A red 20 x 16 screen; a blue 8 x 6 patch at (2, 3) to be restored to
    // the background; a green 4 x 4 patch at (12, 8) drawn after it.
    const QRect blue(2, 3, 8, 6), green(12, 8, 4, 4);
    const QColor navy(0, 0, 128);
    const struct {
        const char *background;
        TGIFRenderOptions options;
        TColor animBackColor;
        QRgb restored;
    } cases[] = {
        {"the canvas under the picture", roTransparent, clNone, qRgb(255, 255, 255)},
        {"the animation's background colour", 0, RGBToColor(0, 0, 128), navy.rgb()},
    };
    for (const auto &c : cases) {
        for (const bool thread : {false, true}) {
            SCOPED_TRACE(std::string(c.background) + (thread ? ", thread" : ", inline"));
            TGIFPicture picture;
            const struct {
                QRect area;
                uint colour;
                int disposal;
            } frames[] = {{QRect(0, 0, 20, 16), 1, 1}, {blue, 3, 2}, {green, 2, 1}};
            for (const auto &f : frames) {
                QImage bitmap(f.area.size(), QImage::Format_Indexed8);
                bitmap.setColorTable(Colours);
                bitmap.fill(f.colour);
                // AppendFrame returns the new frame's index, which FrameAt turns back into the
                // frame.
                TGIFSubImage *frame = picture.FrameList().FrameAt(picture.AppendFrame(bitmap));
                frame->PlaceFrame(f.area.x(), f.area.y(), f.area.width(), f.area.height());
                auto *control = new TGIFGraphicControlExtension(frame);
                control->SetFrameDelay(5);
                control->SetDisposalMethod(uint8_t(f.disposal));
                frame->FrameExtensions().AppendItem(control);
            }
            // The first, full-size frame sets the logical screen to 20 x 16. The later patches fit
            // inside it.
            ASSERT_EQ(QSize(picture.Width(), picture.Height()), QSize(20, 16));
            picture.AnimBackColor = c.animBackColor;
            picture.SetRenderOptions(c.options | roAnimate | (thread ? roOwnThread : 0));
            std::vector<QImage> shown;
            std::atomic<bool> ended{false};
            picture.OnAnimFrameDone = [&](const void *) {
                shown.push_back(picture.ComposedBitmap.convertToFormat(QImage::Format_RGB32));
            };
            picture.OnAnimEnd = [&](const void *) { ended = true; };
            QImage canvas = whiteCanvas(20, 16);
            picture.Draw(canvas, canvas.rect());
            ASSERT_TRUE(WaitFor([&] { return ended.load(); }));
            picture.StopAllPainters();
            ASSERT_EQ(shown.size(), 3u);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 20; ++x) {
                    const QPoint p(x, y);
                    // After frame 1 the blue patch sits on red.
                    ASSERT_EQ(shown[1].pixel(p), blue.contains(p) ? Colours[3] : Colours[1]) << x << "," << y;
                    // After frame 2 the blue area has been restored to the case's colour before
                    // green was drawn. Green is outside blue, so the two never overlap.
                    const QRgb last = green.contains(p) ? Colours[2] : blue.contains(p) ? c.restored : Colours[1];
                    ASSERT_EQ(shown[2].pixel(p), last) << x << "," << y;
                }
        }
    }
}

TEST_F(GifPainterTest, BackgroundBuffersOnlyForDisposalsTwoAndThree)
{
    const struct {
        std::vector<FrameSpec> frames;
        TGIFRenderOptions extra;
        bool keeps;
    } cases[] = {
        {{{5, 1}, {5, 0}}, 0, false},
        {{{5, 1}, {5, 2}}, 0, true},
        {{{5, 3}, {5, 1}}, 0, true},
        {{{5, 1}, {5, 1}}, roClearFirstFrame, true},
    };
    for (const auto &c : cases) {
        TGIFPicture picture;
        build(picture, c.frames);
        QImage canvas = whiteCanvas();
        // Constructed directly, without Draw, to inspect what it decided to keep.
        TGIFPainter painter(&picture, DefaultRenderOptions | c.extra, canvas.rect(), &canvas);
        EXPECT_EQ(painter.KeepsBackground(), c.keeps);
    }
}

TEST_F(GifPainterTest, DrawingWithoutAnimation)
{
    TGIFPicture picture;
    build(picture, {{5}, {5}, {5}});
    // One frame, or no roAnimate: the frame is drawn once, with no painter.
    struct Case {
        int fixedFrame;
        QRgb colour;
    };
    // FixedFrame 2 shows blue. Out of range (7) and -1 both fall back to frame 0, red.
    for (const Case c : {Case{2, Colours[3]}, Case{7, Colours[1]}, Case{-1, Colours[1]}}) {
        picture.SetRenderOptions(roTransparent);
        picture.FixedFrame = c.fixedFrame;
        // The canvas matches the 4 x 4 frame, so pixel (1, 1) is the frame's own colour.
        QImage canvas = whiteCanvas(4, 4);
        picture.Draw(canvas, canvas.rect());
        EXPECT_EQ(canvas.pixel(1, 1), c.colour) << c.fixedFrame;
        EXPECT_TRUE(picture.Painters.isEmpty());
        EXPECT_EQ(picture.ActivePainter, nullptr);
    }
    TGIFPicture single;
    build(single, {{5}});
    QImage canvas = whiteCanvas(4, 4);
    // A one-frame picture is drawn directly even with default options. No painter and no composed
    // bitmap are left.
    single.Draw(canvas, canvas.rect());
    EXPECT_EQ(canvas.pixel(0, 0), Colours[1]);
    EXPECT_TRUE(single.Painters.isEmpty());
    EXPECT_TRUE(single.ComposedBitmap.isNull());
}

TEST_F(GifPainterTest, LaterDrawsStretchTheComposedBitmapOrKeepTheirPainter)
{
    TGIFPicture picture;
    build(picture, {{5}, {5}}, 0, 0);
    picture.SpeedPercent = 0; // the first frame stays until the painter is stopped
    QImage first = whiteCanvas(4, 4), second = whiteCanvas(8, 8);
    // Draw paints frame 0 at once, before returning, which the check on first relies on.
    picture.Draw(first, first.rect());
    TGIFPainter *painter = picture.ActivePainter;
    ASSERT_NE(painter, nullptr);
    EXPECT_EQ(first.pixel(0, 0), Colours[1]);
    // A second canvas of another size reuses the running painter. Its composed 4 x 4 bitmap is
    // stretched to 8 x 8, so the far corner is red too.
    picture.Draw(second, second.rect());
    EXPECT_EQ(picture.ActivePainter, painter);
    EXPECT_EQ(second.pixel(7, 7), Colours[1]);
    picture.StopAllPainters();

    // On the target: the same canvas and rectangle keep the painter, another
    // rectangle gets a new one.
    picture.SetRenderOptions(DefaultRenderOptions | roOnTarget);
    picture.Draw(second, QRect(0, 0, 4, 4));
    painter = picture.ActivePainter;
    ASSERT_NE(painter, nullptr);
    // With roOnTarget the same canvas and rectangle keep the same painter.
    picture.Draw(second, QRect(0, 0, 4, 4));
    EXPECT_EQ(picture.ActivePainter, painter);
    // A different rectangle replaces the painter instead of adding one, so Painters still holds
    // one.
    picture.Draw(second, QRect(4, 4, 4, 4));
    ASSERT_NE(picture.ActivePainter, nullptr);
    EXPECT_NE(picture.ActivePainter->Rect(), QRect(0, 0, 4, 4));
    EXPECT_EQ(picture.Painters.size(), 1);
    picture.StopAllPainters();
    EXPECT_TRUE(picture.Painters.isEmpty());
}

TEST_F(GifPainterTest, AStepQueuedBeforeTheComposedBitmapIsDroppedPaintsNothing)
{
    TGIFPicture picture;
    // A loop count of 0 and default options keep a painter thread running.
    build(picture, {{5}, {5}, {5}}, 0, 0);
    int changes = 0;
    std::atomic<int> framesDone{0};
    picture.OnChange = [&](const void *) { ++changes; };
    picture.OnAnimFrameDone = [&](const void *) { ++framesDone; };
    QImage canvas = whiteCanvas();
    picture.Draw(canvas, canvas.rect());
    ASSERT_NE(picture.ActivePainter, nullptr);
    // The painter thread queues its next step and waits for it; the GUI
    // thread (this one) does not run it yet.
    QElapsedTimer guard;
    guard.start();
    // Spins until the painter thread has queued a step for this thread. The 10 s guard stops the
    // loop from hanging if none comes.
    while (PendingGifPainterSteps() == 0 && guard.elapsed() < 10000)
        std::this_thread::yield();
    ASSERT_GT(PendingGifPainterSteps(), 0);
    const int changesBefore = changes, framesBefore = framesDone;
    // Dropping the composed bitmap while the step is queued means the step, when run by
    // CheckGifPainterSteps, finds nothing to paint. It then raises neither OnChange nor
    // OnAnimFrameDone.
    picture.DropComposedBitmap();
    CheckGifPainterSteps();
    EXPECT_TRUE(picture.ComposedBitmap.isNull());
    ASSERT_TRUE(WaitFor([&] { return picture.Painters.isEmpty(); }));
    EXPECT_EQ(changes, changesBefore);
    EXPECT_EQ(framesDone, framesBefore);
}

TEST_F(GifPainterTest, ErrorsOfARunAreReportedNotThrownFromADestructor)
{
    TGIFPicture picture;
    build(picture, {{5}, {5}});
    // Every frame event throws, so a run fails on its first frame.
    picture.OnAnimFrame = [](const void *) { throw GIFException(QStringLiteral("frame handler failed")); };

    // Without a thread the draw itself fails, after the painter is gone.
    picture.SetRenderOptions(roTransparent | roAnimate);
    QImage canvas = whiteCanvas();
    // Inline, the exception leaves Draw itself, and no painter remains attached afterwards.
    EXPECT_EQ(ErrorOf([&] { picture.Draw(canvas, canvas.rect()); }), QStringLiteral("frame handler failed"));
    EXPECT_TRUE(picture.Painters.isEmpty());

    // A painter thread's error reaches the user through the error report.
    picture.SetRenderOptions(DefaultRenderOptions);
    picture.Draw(canvas, canvas.rect());
    // In a thread the same message is shown once through the dialogs, not thrown.
    ASSERT_TRUE(WaitFor([&] { return !TestDialogs().messages.isEmpty(); }));
    EXPECT_EQ(TestDialogs().messages, QStringList{QStringLiteral("frame handler failed")});
    EXPECT_TRUE(WaitFor([&] { return picture.Painters.isEmpty(); }));
}

TEST_F(GifPainterTest, DrawReturnsWhenAPassShowsNothing)
{
    TGIFPicture picture;
    // A frame with no size or pixels comes first, then one 4 x 4 frame from build().
    picture.AppendFrame(new TGIFSubImage(&picture)); // an empty frame first
    build(picture, {{5}});
    picture.SetRenderOptions(DefaultRenderOptions | roRepeatAlways);
    QImage canvas = whiteCanvas();
    // With roRepeatAlways this must still return, and the painter must then finish on its own.
    picture.Draw(canvas, canvas.rect()); // returns
    ASSERT_TRUE(WaitFor([&] { return picture.Painters.isEmpty(); }));
    EXPECT_EQ(picture.ActivePainter, nullptr);
}

TEST(GifPainterStress, StartStopAndDestroyFromTheGuiThread)
{
    // Real time, no waits between frames: the painter threads are as busy
    // as they can be while the GUI thread stops, redraws and destroys.
    for (int round = 0; round < 60; ++round) {
        auto picture = std::make_unique<TGIFPicture>();
        // Disposals 2, 3 and 1 with delays of 1 exercise both background buffers. A loop count of
        // 0 keeps the threads looping.
        build(*picture, {{1, 2}, {1, 3}, {1, 1}}, 0, 0);
        // Every third round uses real 100% delays; the others use -1, so frames follow each other
        // without waiting.
        picture->SpeedPercent = round % 3 == 0 ? 100 : -1;
        QImage canvas = whiteCanvas(16, 16);
        picture->Draw(canvas, canvas.rect());
        for (int i = 0; i < round % 5; ++i)
            QCoreApplication::processEvents();
        // Rounds cycle through stopping, dropping the bitmap and redrawing smaller, switching to
        // roOnTarget with a new rectangle, or doing nothing before destruction.
        switch (round % 4) {
        case 0:
            picture->StopActivePainter();
            break;
        case 1:
            picture->DropComposedBitmap();
            picture->Draw(canvas, QRect(0, 0, 8, 8));
            break;
        case 2:
            picture->SetRenderOptions(DefaultRenderOptions | roOnTarget);
            picture->Draw(canvas, QRect(2, 2, 8, 8));
            break;
        default:
            break;
        }
        picture.reset(); // stops and waits for every painter
    }
    QCoreApplication::processEvents();
    // After the last events are processed, no queued step may remain for any destroyed picture.
    EXPECT_EQ(PendingGifPainterSteps(), 0);
}
