/*
 * Tests TTransitionPlayer end to end: defaults and clamping of properties, and the order of start,
 * progress, complete and stop events in unthreaded, threaded and manual shows. It also covers the
 * display rectangle's layout, where the old image comes from, and how a show ends when it is
 * stopped, fails or loses its player. EventLog records events under a mutex, because frame events
 * fire on the ticker thread while the rest arrive on the GUI thread. ExpectedRun gives the order a
 * run should produce, and Prepare gives a player a 48 x 32 gradient on black. Threaded tests poll
 * with WaitFor.
 */
#include "support/ScriptedDialogs.h"
#include "support/WaitFor.h"

#include "common/Random.h"
#include "effects/EffectTable.h"
#include "effects/TransitionPlayer.h"

#include <QPointer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <mutex>

namespace {

QImage Gradient(int w, int h)
{
    // Every pixel depends on x and y, so a shifted, scaled or partly drawn frame never equals the
    // plain picture by chance.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 4 % 256, y * 5 % 256, (x + y) % 256));
    return image;
}

QImage Solid(int w, int h, QColor color)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Records the player's events in order, from whichever thread fires them.
struct EventLog {
    // Guards every member below; handlers may run on the ticker thread while the test reads from
    // the GUI thread.
    std::mutex lock;
    std::vector<std::string> events;
    std::vector<int> progressPercents;
    int frames = 0;
    // Set once any after-frame event runs off the application's thread; a threaded show must set
    // it and an unthreaded one must not.
    bool framesOffGuiThread = false;

    void add(const std::string &e)
    {
        std::lock_guard g(lock);
        events.push_back(e);
    }
    int count(const std::string &e)
    {
        std::lock_guard g(lock);
        return int(std::count(events.begin(), events.end(), e));
    }
    void attach(TCustomTransitionPlayer &p)
    {
        // attach replaces all six handlers. A test that later assigns one of them, as the stop and
        // destroy tests do, loses that event from the log unless its own handler adds it.
        p.OnStart = [this](TCustomTransitionPlayer *, TWorkBitmap &, TWorkBitmap &) { add("start"); };
        p.OnProgress = [this](TCustomTransitionPlayer *s) {
            add("progress");
            // add has already released the mutex; taking it again is needed because std::mutex
            // cannot be locked twice by one thread.
            std::lock_guard g(lock);
            progressPercents.push_back(s->PlayPercent());
        };
        p.OnComplete = [this](TCustomTransitionPlayer *) { add("complete"); };
        p.OnStop = [this](TCustomTransitionPlayer *) { add("stop"); };
        p.OnBeforeNewFrame = [this](TCustomTransitionPlayer *, TWorkBitmap &, TWorkBitmap &) { add("before"); };
        p.OnAfterNewFrame = [this](TCustomTransitionPlayer *, TWorkBitmap &, TWorkBitmap &) {
            add("after");
            std::lock_guard g(lock);
            ++frames;
            if (QThread::currentThread() != qApp->thread())
                framesOffGuiThread = true;
        };
    }
    // Everything but the frame events, which interleave with the posted ones.
    std::vector<std::string> mainEvents()
    {
        std::lock_guard g(lock);
        std::vector<std::string> out;
        // Frame events from the ticker interleave with posted notices in no fixed order, so
        // comparisons use only the main events.
        for (const auto &e : events)
            if (e != "before" && e != "after")
                out.push_back(e);
        return out;
    }
};

// For example, (3, false) gives start, progress, progress, progress, stop.
std::vector<std::string> ExpectedRun(int progressCount, bool completes)
{
    std::vector<std::string> out{"start"};
    out.insert(out.end(), size_t(progressCount), "progress");
    if (completes)
        out.push_back("complete");
    out.push_back("stop");
    return out;
}

void Prepare(TCustomTransitionPlayer &player, int w = 48, int h = 32)
{
    // Autosize fits the control to the picture, and black is the colour that the first show's old
    // image is filled with (see the reverse and size tests).
    player.SetAutoSize(true);
    player.SetColor(Qt::black);
    player.SetPicture(Gradient(w, h));
}

} // namespace

TEST(TransitionPlayer, DefaultsAndPropertyRules)
{
    TTransitionPlayer player;
    EXPECT_EQ(player.Style(), 51);
    EXPECT_EQ(player.StyleName(), "Appear and Contract to middle");
    EXPECT_EQ(player.Step(), 4);
    EXPECT_EQ(player.Delay(), 40);
    EXPECT_TRUE(player.Threaded());
    EXPECT_TRUE(player.OverDraw());
    EXPECT_FALSE(player.Manual());
    EXPECT_EQ(player.BgMode(), bmTiled);
    EXPECT_EQ(player.size(), QSize(100, 100));
    EXPECT_EQ(player.Color(), QColor(Qt::white)); // the window colour
    // Step is clamped to 1 through 99.
    player.SetStep(0);
    EXPECT_EQ(player.Step(), 1);
    player.SetStep(150);
    EXPECT_EQ(player.Step(), 99);
    // A style outside the table is refused and the previous style, here the default 51, is kept.
    player.SetStyle(177);
    EXPECT_EQ(player.Style(), 51);
    // Style names are matched without regard to case; an unknown name leaves the style unchanged.
    player.SetStyleName("CUSTOM");
    EXPECT_EQ(player.Style(), 0);
    EXPECT_EQ(player.StyleName(), "Custom");
    player.SetStyleName("Expand from bottom");
    EXPECT_EQ(player.Style(), 18);
    player.SetStyleName("no such style");
    EXPECT_EQ(player.Style(), 18);
}

TEST(TransitionPlayer, SetStyleTakesEveryStyleOfTheTableAndNothingBeyond)
{
    const struct {
        int asked;
        int kept;
        const char *name;
    } cases[] = {
        {176, 176, "Slide out from top"},
        {177, 51, "Appear and Contract to middle"},
        {-1, 51, "Appear and Contract to middle"},
        {0, 0, "Custom"},
        {1, 1, "Expand from right"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.asked);
        // A fresh player for each case, so a refused style shows as the default 51.
        TTransitionPlayer player; // style 51
        player.SetStyle(c.asked);
        EXPECT_EQ(player.Style(), c.kept);
        EXPECT_EQ(player.StyleName(), QString::fromLatin1(c.name));
    }
}

TEST(TransitionPlayer, UnthreadedRunFiresEveryEventInOrder)
{
    struct Case {
        int step;
        int progress;
    };
    // Progress count is the number of steps to reach 100: step 4 gives 25; step 99 gives 99 and
    // then 100; step 30 gives 30, 60, 90 and 100.
    for (const Case c : {Case{4, 25}, Case{99, 2}, Case{30, 4}}) {
        TTransitionPlayer player;
        EventLog log;
        log.attach(player);
        Prepare(player);
        player.SetThreaded(false);
        player.SetDelay(0);
        player.SetStep(c.step);
        // Unthreaded, StartShow returns only when the show is over, so nothing is playing
        // afterwards.
        player.StartShow();
        EXPECT_FALSE(player.IsPlaying());
        EXPECT_EQ(log.mainEvents(), ExpectedRun(c.progress, true)) << "step " << c.step;
        EXPECT_EQ(log.frames, c.progress);
        EXPECT_FALSE(log.framesOffGuiThread);
        EXPECT_EQ(log.progressPercents.back(), 100);
        EXPECT_EQ(player.DisplayImage(), Gradient(48, 32));
    }
}

TEST(TransitionPlayer, ThreadedRunRendersOnTheTickerAndReportsOnTheGuiThread)
{
    TTransitionPlayer player;
    EventLog log;
    log.attach(player);
    Prepare(player);
    player.SetDelay(1);
    // Threaded, StartShow returns at once and the ticker renders the frames.
    player.StartShow();
    EXPECT_TRUE(player.IsPlaying());
    ASSERT_TRUE(WaitFor([&] { return log.count("stop") == 1; }));
    EXPECT_EQ(log.mainEvents(), ExpectedRun(25, true));
    EXPECT_EQ(log.count("before"), 25);
    EXPECT_EQ(log.count("after"), 25);
    // Frames are rendered on the ticker thread, while the recorded start, progress and stop still
    // arrive in their proper order.
    EXPECT_TRUE(log.framesOffGuiThread);
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(player.PlayPercent(), 100);
    EXPECT_EQ(player.DisplayImage(), Gradient(48, 32));
    // After the show, both the display image and a captured frame are the new picture unchanged.
    EXPECT_EQ(player.CaptureShowFrame(), Gradient(48, 32));
}

TEST(TransitionPlayer, ZeroDelayStillAdvancesAThreadedShow)
{
    TTransitionPlayer player;
    EventLog log;
    log.attach(player);
    Prepare(player);
    player.SetDelay(0);
    player.SetStep(20);
    player.StartShow();
    ASSERT_TRUE(WaitFor([&] { return log.count("complete") == 1; }, 10000));
    // A threaded show raises a delay of 0 to 1 instead of running without a pause.
    EXPECT_EQ(player.Delay(), 1);
}

TEST(TransitionPlayer, ExactTimingWithoutDelayStepsByStep)
{
    TTransitionPlayer player;
    EventLog log;
    log.attach(player);
    Prepare(player);
    player.SetThreaded(false);
    player.SetDelay(0);
    player.SetExactTiming(true);
    player.SetStep(10);
    player.StartShow();
    // With exact timing and no delay, no step is skipped: step 10 gives all ten progress events.
    EXPECT_EQ(log.mainEvents(), ExpectedRun(10, true));
}

TEST(TransitionPlayer, ReverseRunsDownToTheOldImage)
{
    TTransitionPlayer player;
    EventLog log;
    log.attach(player);
    Prepare(player);
    player.SetThreaded(false);
    player.SetDelay(0);
    player.SetReverse(true);
    player.SetStep(25);
    player.StartShow();
    // Reverse starts from 100 and goes down by the step, so the first notice reports 75 and the
    // last 0.
    EXPECT_EQ(log.progressPercents, (std::vector<int>{75, 50, 25, 0}));
    // At 0 % the display holds the old image, which is the black background.
    EXPECT_EQ(player.DisplayImage(), Solid(48, 32, Qt::black));
}

TEST(TransitionPlayer, ManualSteppingShowsTheStyleAtExactPercentages)
{
    // Fixes the shared random seed so the show is repeatable.
    SetRandSeed(11);
    TTransitionPlayer player;
    EventLog log;
    log.attach(player);
    Prepare(player, 60, 40);
    player.SetManual(true);
    player.SetStyle(14);
    TWorkBitmap screen;
    // Replaces the log's start handler to keep the old image, the third argument; the expected
    // frames are built from it.
    player.OnStart = [&](TCustomTransitionPlayer *, TWorkBitmap &, TWorkBitmap &old) { screen = old; };
    player.StartShow();
    EXPECT_TRUE(player.IsPlaying());
    // A manual show starts at 0 % and sends no progress notice until a percentage is set.
    EXPECT_EQ(player.PlayPercent(), 0);
    EXPECT_EQ(log.count("progress"), 0);

    // Percentages are set out of order; each frame is rendered afresh from the old image, not from
    // the one before.
    for (int percent : {37, 5, 99}) {
        player.SetPlayPercent(percent);
        EXPECT_EQ(player.PlayPercent(), percent);
        TWorkBitmap expected = screen;
        // expected shares its pixels with screen; detaching keeps the effect's writes from
        // changing screen for the next percentage.
        expected.Pixels.detach();
        TWorkBitmap image(60, 40);
        image.Pixels = Gradient(60, 40);
        int x = 0, y = 0;
        ProgressExtents(60, 40, percent, x, y);
        // The player's frame must equal the effect procedure applied to the old image at the
        // extents ProgressExtents gives for that percentage.
        EffectProc(14)(expected, image, 60, 40, x, y, percent);
        EXPECT_EQ(player.DisplayImage(), expected.Pixels) << percent;
    }
    EXPECT_EQ(log.count("progress"), 3);
    // In manual mode a new style is rendered at once at the current percentage, 99 here, so the
    // picture is not yet whole.
    player.SetStyle(3); // re-rendered at once in manual mode
    EXPECT_NE(player.DisplayImage(), Gradient(60, 40));
    // A percentage above 100 is clamped to 100, which shows the new picture whole.
    player.SetPlayPercent(300);
    EXPECT_EQ(player.PlayPercent(), 100);
    EXPECT_EQ(player.DisplayImage(), Gradient(60, 40));
    EXPECT_TRUE(player.IsPlaying());
    // Stopping a manual show reports stop but not complete, even at 100 %.
    player.StopShow();
    EXPECT_EQ(log.count("complete"), 0);
    EXPECT_EQ(log.count("stop"), 1);
}

TEST(TransitionPlayer, StopFromInsideProgressEndsTheThreadedShow)
{
    TTransitionPlayer player;
    EventLog log;
    log.attach(player);
    Prepare(player);
    player.SetDelay(1);
    // Step 1 means 100 frames, so the stop at the third progress comes long before the end.
    player.SetStep(1);
    int seen = 0;
    // Replaces the log's progress handler, so it records progress itself.
    player.OnProgress = [&](TCustomTransitionPlayer *sender) {
        log.add("progress");
        if (++seen == 3)
            sender->StopShow();
    };
    player.StartShow();
    ASSERT_TRUE(WaitFor([&] { return log.count("stop") == 1; }));
    // Notices of the stopped show still queued are dropped.
    WaitFor([] { return false; }, 100);
    EXPECT_EQ(log.mainEvents(), ExpectedRun(3, false));
    EXPECT_FALSE(player.IsPlaying());
    // Once the stop has been reported, the player is neither playing nor stopping.
    EXPECT_FALSE(player.Stopping());
}

TEST(TransitionPlayer, DestroyingThePlayerDuringAThreadedShow)
{
    EventLog log;
    auto *player = new TTransitionPlayer;
    log.attach(*player);
    // A 320 x 200 picture at step 1 keeps the show running when the player is deleted.
    Prepare(*player, 320, 200);
    player->SetDelay(1);
    player->SetStep(1);
    player->SetStyle(51);
    player->StartShow();
    ASSERT_TRUE(WaitFor([&] { return log.count("progress") >= 2; }));
    delete player;
    // Gives any notice posted before the delete time to arrive; none may reach the handlers.
    WaitFor([] { return false; }, 50);
    EXPECT_EQ(log.count("complete"), 0);
    EXPECT_EQ(log.count("stop"), 0); // a player being destroyed reports nothing
}

TEST(TransitionPlayer, CustomStyleWithoutHandlerShowsTheOldImageUntilTheEnd)
{
    TTransitionPlayer player;
    Prepare(player);
    player.SetThreaded(false);
    player.SetDelay(0);
    // Style 0 has no procedure, and no custom handler is set here.
    player.SetStyle(0);
    std::vector<bool> oldShown;
    player.OnProgress = [&](TCustomTransitionPlayer *p) {
        oldShown.push_back(p->DisplayImage() == Solid(48, 32, Qt::black));
    };
    player.StartShow();
    ASSERT_EQ(oldShown.size(), 25u);
    // Only the last of the 25 frames, at 100 %, shows the new picture; the 24 before it show the
    // black old image.
    EXPECT_EQ(std::count(oldShown.begin(), oldShown.end(), true), 24);
    EXPECT_FALSE(oldShown.back());
}

TEST(TransitionPlayer, NextShowStartsFromTheLastFrameOnlyAtTheSameSize)
{
    TTransitionPlayer player;
    Prepare(player);
    player.SetThreaded(false);
    player.SetDelay(0);
    player.StartShow();
    // The first show has no previous frame, so it starts from the background.
    EXPECT_TRUE(player.FromBackground()); // nothing shown before

    TWorkBitmap old;
    // Keeps the old image each show starts from.
    player.OnStart = [&](TCustomTransitionPlayer *, TWorkBitmap &, TWorkBitmap &screen) { old = screen; };
    player.SetPicture(Solid(48, 32, Qt::red));
    // Same size as the last show, so it starts from the last frame, the gradient.
    player.StartShow();
    EXPECT_FALSE(player.FromBackground());
    EXPECT_EQ(old.Pixels, Gradient(48, 32));

    player.SetPicture(Solid(40, 30, Qt::blue));
    // Different size, so the old image comes from the background again, black at 40 x 30.
    player.StartShow();
    EXPECT_TRUE(player.FromBackground());
    EXPECT_EQ(old.Pixels, Solid(40, 30, Qt::black));

    // ClearShow drops the display image and the display rectangle.
    player.ClearShow();
    EXPECT_TRUE(player.DisplayImage().isNull());
    EXPECT_EQ(player.DisplayRect(), QRect());
}

TEST(TransitionPlayer, NoPictureNoShow)
{
    TTransitionPlayer player;
    EventLog log;
    log.attach(player);
    // Neither a missing picture nor a 0 x 0 one starts a show, and neither sends an event.
    player.StartShow();
    player.SetPicture(QImage(0, 0, QImage::Format_RGB32));
    player.StartShow();
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_TRUE(log.mainEvents().empty());
}

TEST(TransitionPlayer, SameSeedSameShow)
{
    // Builds a manual show at 50 % of style 57 with the given seed and returns its ShowKey and
    // frame.
    auto frameAt = [](uint32_t seed) {
        SetRandSeed(seed);
        TTransitionPlayer player;
        Prepare(player, 50, 30);
        player.SetManual(true);
        player.SetStyle(57);
        uint32_t key = 0;
        player.OnStart = [&](TCustomTransitionPlayer *, TWorkBitmap &picture, TWorkBitmap &) {
            key = picture.ShowKey;
        };
        player.StartShow();
        player.SetPlayPercent(50);
        return std::pair{key, player.DisplayImage()};
    };
    const auto a = frameAt(42);
    const auto b = frameAt(42);
    EXPECT_EQ(a.first, b.first);
    EXPECT_EQ(a.second, b.second);
    // A different seed gives a different ShowKey.
    EXPECT_NE(frameAt(43).first, a.first);
}

TEST(TransitionPlayer, DisplayRectFollowsTheLayoutProperties)
{
    struct Case {
        const char *name;
        bool stretch, proportional, center;
        int frame;
        QRect expected;
    };
    // A 40 x 20 picture in a 100 x 60 control.
    const Case cases[] = {
        {"as it is", false, false, false, 0, {0, 0, 40, 20}},
        {"centred", false, false, true, 0, {30, 20, 40, 20}},
        {"stretched", true, false, false, 0, {0, 0, 100, 60}},
        {"stretched in proportion", true, true, true, 0, {0, 5, 100, 50}},
        {"proportional only shrinks", false, true, false, 0, {0, 0, 40, 20}},
        {"inside a frame", false, false, false, 3, {3, 3, 40, 20}},
        {"stretched inside a frame", true, false, false, 5, {5, 5, 90, 50}},
    };
    for (const Case &c : cases) {
        TTransitionPlayer player;
        player.resize(100, 60);
        player.SetPicture(Gradient(40, 20));
        player.SetManual(true);
        player.SetStretch(c.stretch);
        player.SetProportional(c.proportional);
        player.SetCenter(c.center);
        player.SetFrameWidth(c.frame);
        // A manual show sets the display rectangle without running any frames; StopShow ends it
        // before the next case.
        player.StartShow();
        EXPECT_EQ(player.DisplayRect(), c.expected) << c.name;
        player.StopShow();
    }
}

TEST(TransitionPlayer, OldImageComesFromTheBackgroundBehindThePicture)
{
    // A 2 x 2 checker tiled from the control's corner; the picture sits at
    // (1, 1), so the old image starts with the checker's second colour.
    QImage checker(2, 2, QImage::Format_RGB32);
    checker.setPixel(0, 0, qRgb(255, 0, 0));
    checker.setPixel(1, 0, qRgb(0, 0, 255));
    checker.setPixel(0, 1, qRgb(0, 0, 255));
    checker.setPixel(1, 1, qRgb(255, 0, 0));
    TTransitionPlayer player;
    player.resize(10, 10);
    player.SetFrameWidth(1);
    player.SetBgPicture(checker);
    player.SetManual(true);
    player.SetPicture(Gradient(6, 4));
    player.StartShow();
    const QImage old = player.DisplayImage();
    // With the 1-pixel frame, old pixel (0, 0) is control pixel (1, 1), which is checker (1, 1),
    // red; old (1, 0) is control (2, 1), which is checker (0, 1), blue.
    EXPECT_EQ(old.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(old.pixel(1, 0), qRgb(0, 0, 255));

    player.SetBgMode(bmNone); // the colour now, rendered again at once
    player.SetColor(Qt::green);
    player.SetBgMode(bmCentered);
    player.SetBgMode(bmNone);
    // At 0 % the whole display is the old image, so (3, 2) shows the background, now the plain
    // colour.
    EXPECT_EQ(player.DisplayImage().pixel(3, 2), QColor(Qt::green).rgb());
    player.StopShow();
}

TEST(TransitionPlayer, AnErrorWhileRenderingOnTheTickerStopsTheShowAndIsReported)
{
    TTransitionPlayer player;
    EventLog log;
    log.attach(player);
    Prepare(player);
    player.SetDelay(1);
    // Runs on the ticker thread and throws at the 12 % frame, the third at step 4.
    player.OnBeforeNewFrame = [](TCustomTransitionPlayer *p, TWorkBitmap &, TWorkBitmap &) {
        if (p->PlayPercent() == 12)
            throw std::runtime_error("画不出来");
    };
    player.StartShow();
    ASSERT_TRUE(WaitFor([&] { return log.count("stop") == 1; }));
    // The exception's message is shown in a dialog, which the scripted dialogs record.
    ASSERT_TRUE(WaitFor([&] { return !TestDialogs().messages.isEmpty(); }));
    EXPECT_EQ(TestDialogs().messages.front(), "画不出来");
    // The failed show reports stop but not complete.
    EXPECT_EQ(log.count("complete"), 0);
    EXPECT_FALSE(player.IsPlaying());
}

TEST(TransitionPlayer, AHandlerMayDestroyThePlayer)
{
    // During an unthreaded show, from a progress notice.
    auto *player = new TTransitionPlayer;
    Prepare(*player);
    player->SetThreaded(false);
    player->SetDelay(0);
    int seen = 0;
    // QPointer becomes null when the player is destroyed, which tells whether the delete really
    // happened.
    QPointer<TTransitionPlayer> watch(player);
    player->OnProgress = [&seen](TCustomTransitionPlayer *sender) {
        if (++seen == 3)
            delete sender;
    };
    player->StartShow();
    EXPECT_TRUE(watch.isNull());
    // No progress arrives after the player deletes itself at the third notice.
    EXPECT_EQ(seen, 3);

    // From the completion notice of a threaded show.
    bool stopped = false;
    auto *second = new TTransitionPlayer;
    QPointer<TTransitionPlayer> watchSecond(second);
    Prepare(*second);
    second->SetDelay(1);
    second->SetStep(50);
    second->OnComplete = [](TCustomTransitionPlayer *sender) { delete sender; };
    second->OnStop = [&stopped](TCustomTransitionPlayer *) { stopped = true; };
    second->StartShow();
    ASSERT_TRUE(WaitFor([&] { return watchSecond.isNull(); }));
    // A player deleted in its completion handler never reports stop.
    EXPECT_FALSE(stopped);
}

TEST(TransitionPlayer, UnthreadedRunWithADelayWaitsOnlyThatLong)
{
    // Between steps the loop handles events until Delay has passed; it must
    // not wait on for an event that no one sends once the delay is over.
    TTransitionPlayer player;
    Prepare(player);
    player.SetThreaded(false);
    player.SetStep(10);
    QTimer watchdog; // ends a show that hangs, so the test fails instead
    QObject::connect(&watchdog, &QTimer::timeout, [&player] { player.StopShow(); });
    for (int delay : {40, 45, 70, 100}) {
        int completed = 0;
        player.OnComplete = [&completed](TCustomTransitionPlayer *) { ++completed; };
        player.SetDelay(delay);
        // Step 10 means ten steps and nine delays between them, plus three seconds of slack before
        // the watchdog stops a hung show.
        watchdog.start(9 * delay + 3000);
        // Unthreaded, StartShow returns only when the show has completed or been stopped.
        player.StartShow();
        EXPECT_FALSE(player.IsPlaying());
        // A hung show is ended by the watchdog's stop, which completes nothing.
        EXPECT_EQ(completed, 1) << "delay " << delay;
    }
}
