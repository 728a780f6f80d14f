/*
 * Turns one picture into a list of GIF frames by one of three recipes and saves the list:
 * identical copies, water ripples, or a stepped transition. Every public entry point first takes
 * the process-wide ClipGuard, so a second clip started while one is being made is refused. Frames
 * pass through frameOf, are appended to a TImgMView and get their delay from setDelays. They are
 * then written either directly or through SaveClipThread, and only the transition path checks
 * StopRequested. Events are pumped between frames so the interface keeps responding.
 */
#include "effects/EffectClip.h"

#include "common/MessagePump.h"
#include "common/Random.h"
#include "common/StopFlag.h"
#include "effects/EffectClipStyle.h"
#include "effects/TransitionPlayer.h"
#include "effects/WaterEffect.h"
#include "gif/ClipFrameList.h"
#include "gif/ClipWriter.h"
#include "platform/Error.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace {

std::atomic<bool> clipBusy{false};

// Holds the one-clip-at-a-time lock for a public call.
class ClipGuard {
public:
    ClipGuard()
    {
        // exchange sets the flag and reports its old value. When the flag was already set, the
        // constructor throws, so this object's destructor never runs and the flag stays with the
        // clip in progress.
        if (clipBusy.exchange(true))
            throw QxError(QStringLiteral("正在生成特效图片,请稍候!"));
    }
    ~ClipGuard() { clipBusy = false; }
    ClipGuard(const ClipGuard &) = delete;
    ClipGuard &operator=(const ClipGuard &) = delete;
};

QImage frameOf(const QImage &bitmap)
{
    // A null or zero-size picture is refused before any frame is made.
    if (bitmap.isNull() || bitmap.width() <= 0 || bitmap.height() <= 0)
        throw QxError(QStringLiteral("图片为空,不能生成特效图片!"));
    return bitmap.convertToFormat(QImage::Format_BGR888);
}

// Every frame gets the delay, then the first frame's record is copied over
// the others.
void setDelays(TImgMView &frames, int delay)
{
    TImgMIO &mio = frames.MIO();
    for (int i = 0; i < frames.ImageCount(); ++i)
        if (TIOParamsVals *params = mio.Params(i))
            params->GifDelay = delay;
    mio.CopyFirstFrameParams();
}

bool saveHere(TImgMView &frames, int delay, const QString &fileName)
{
    setDelays(frames, delay);
    return frames.MIO().SaveToFile(fileName);
}

bool staticClip(const QImage &bitmap, int count, int delayMs, const QString &fileName)
{
    const QImage picture = frameOf(bitmap);
    TImgMView frames;
    for (int i = 0; i < std::max(count, 1); ++i) {
        PumpMessages();
        frames.AppendImage(picture); // shared, not copied
    }
    // delayMs / 10 converts to hundredths of a second, as ClipCounts does: 100 ms gives 10.
    return saveHere(frames, delayMs / 10, fileName);
}

bool waterClip(const QImage &bitmap, int count, int delayMs, const QString &fileName, int still)
{
    const TClipCounts counts = ClipCounts(count, delayMs, still);
    QImage picture = frameOf(bitmap);
    TWaterEffect water;
    water.SetBufferSize(picture.width(), picture.height());
    water.SetAttenuation(1);
    PumpMessages();
    // The number of drops scales with width: a 600-pixel-wide picture gives Random(50) + 10 drops.
    const int drops = Random(int(std::nearbyint(picture.width() / 12.0))) + 10;
    for (int i = 0; i < drops; ++i) {
        const int radius = Random(20) + 1;
        const int height = Random(500) + 100;
        water.AddDrop(-1, -1, radius, height);
    }
    TImgMView frames;
    // The moving frames come first, then the unchanged picture repeated for the held end.
    for (int i = 0; i < counts.Moving; ++i) {
        PumpMessages();
        QImage frame;
        water.RenderWaterFrame(picture, frame);
        frames.AppendImage(frame);
    }
    for (int i = 0; i < counts.Still; ++i) {
        PumpMessages();
        frames.AppendImage(picture);
    }
    return saveHere(frames, counts.Delay, fileName);
}

bool transitionClip(const QImage &bitmap, int count, int delayMs, const QString &fileName, int still, int style)
{
    const TClipCounts counts = ClipCounts(count, delayMs, still);
    const QImage picture = frameOf(bitmap);
    TImgMView frames;
    {
        // The show is stepped here, one frame per wanted percent, so every
        // moving frame is captured whatever the count.
        TTransitionPlayer player;
        player.setVisible(false);
        // The show starts from the player's own colour, white like a fitted
        // picture's margins, not from the main window's grey.
        player.SetManual(true);
        player.SetAutoSize(true);
        player.SetStyle(style);
        player.SetPicture(picture);
        player.StartShow();
        // k runs from 1 to Moving, so the last captured frame is at 100 percent. With 3 moving
        // frames the percents are 34, 67 and 100.
        for (int k = 1; k <= counts.Moving; ++k) {
            PumpMessages();
            // A stop request returns here, before anything is saved, so no file is written.
            if (StopRequested)
                return false;
            player.SetPlayPercent(CapturePercent(k, counts.Moving));
            frames.AppendImage(player.CaptureShowFrame().convertToFormat(QImage::Format_BGR888));
        }
    }
    // The player's block has ended by here, so the player is gone before the still frames are
    // appended.
    for (int i = 0; i < counts.Still; ++i) {
        PumpMessages();
        frames.AppendImage(picture);
        if (StopRequested)
            return false;
    }
    setDelays(frames, counts.Delay);
    PumpMessages();
    // Unlike the other two kinds, the transition is saved on a worker thread, so a stop request
    // can still cancel it during the write.
    return SaveClipThread(frames, fileName);
}

} // namespace

TClipCounts ClipCounts(int count, int delayMs, int still)
{
    TClipCounts counts;
    // At least three frames stay outside the held ones when count allows. Count 10 with still 4
    // gives Still 4 and Moving 6; count 2 with still 5 gives Still 0 and Moving 2.
    counts.Still = std::max(0, std::min(still, count - 3));
    counts.Moving = std::max(count - counts.Still, 1);
    counts.Delay = delayMs / 10;
    return counts;
}

int CapturePercent(int k, int frames)
{
    if (frames <= 0)
        return 100;
    // This is the integer ceiling of k × 100 / frames, computed in 64 bits so a large k cannot
    // overflow, then capped at 100.
    return int(std::min<int64_t>((int64_t(k) * 100 + frames - 1) / frames, 100));
}

bool MakeEffectClip(const QImage &bitmap, int count, int delayMs, const QString &fileName, int still)
{
    // The guard is held until return, including when the maker throws.
    ClipGuard guard;
    const int kind = Random(178);
    if (kind == 0)
        return staticClip(bitmap, count, delayMs, fileName);
    if (kind == 1)
        return waterClip(bitmap, count, delayMs, fileName, still);
    return transitionClip(bitmap, count, delayMs, fileName, still, Random(177));
}

bool MakeStaticClip(const QImage &bitmap, int count, int delayMs, const QString &fileName)
{
    ClipGuard guard;
    return staticClip(bitmap, count, delayMs, fileName);
}

bool MakeWaterClip(const QImage &bitmap, int count, int delayMs, const QString &fileName, int still)
{
    ClipGuard guard;
    return waterClip(bitmap, count, delayMs, fileName, still);
}

bool MakeTransitionClip(const QImage &bitmap, int count, int delayMs, const QString &fileName, int still)
{
    ClipGuard guard;
    return transitionClip(bitmap, count, delayMs, fileName, still, Random(177));
}

bool MakeTransitionClipOfStyle(const QImage &bitmap, int count, int delayMs, const QString &fileName, int still,
                               int style)
{
    ClipGuard guard;
    return transitionClip(bitmap, count, delayMs, fileName, still, style);
}

bool SaveClipThread(TImgMView &frames, const QString &fileName)
{
    TImgMIO &mio = frames.MIO();
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    bool saved = false;
    std::exception_ptr failure;
    // The worker records its result or its exception first, and only then sets done under the
    // lock. The join below makes both values visible on this thread.
    std::thread worker([&] {
        try {
            saved = mio.SaveToFile(fileName);
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard hold(lock);
        done = true;
        ended.notify_all();
    });
    // Polls every 5 ms instead of blocking, so events are pumped and stop requests are passed on
    // while the save runs.
    for (;;) {
        PumpMessages();
        // Set on every poll: the writer clears the flag when its save starts.
        if (StopRequested)
            mio.CancelRequested = true;
        std::unique_lock hold(lock);
        if (ended.wait_for(hold, std::chrono::milliseconds(5), [&] { return done; }))
            break;
    }
    worker.join();
    PumpMessages();
    // The worker has already been joined, so raising its exception here never leaves the thread
    // running.
    if (failure)
        std::rethrow_exception(failure);
    return saved;
}
