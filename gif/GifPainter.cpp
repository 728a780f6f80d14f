/*
 * Plays a GIF picture's frames onto a canvas image, timing each frame by its delay and the
 * painter's speed and keeping disposal buffers so each frame is composed over the right
 * background. A painter with its own thread keeps time in a worker thread but hands every paint
 * and every event handler to the GUI thread through a mutex-guarded step queue; SyncCall blocks
 * the worker until that step has run or the painter is terminated. A painter without a thread runs
 * inline, sleeping and pumping events. TGIFPicture creates painters, tracks them in Painters under
 * PaintersLock, stops them, and caches ComposedBitmap for Draw. Time, sleeps and waits come from a
 * replaceable clock.
 */
#include "gif/GifPainter.h"

#include "common/MulDiv.h"
#include "gif/GifFramePaint.h"
#include "platform/Error.h"

#include <QCoreApplication>
#include <QPainter>
#include <QThread>

#include <chrono>
#include <deque>
#include <exception>

// ---------------------------------------------------------------------------
// Events, clocks and the GUI thread's step queue.

void TGIFWakeEvent::Set()
{
    {
        // The flag is changed under the lock so a waiter testing set_ in its predicate cannot miss
        // it; the notify follows the unlock.
        std::lock_guard lock(lock_);
        set_ = true;
    }
    changed_.notify_all();
}

// Polls without blocking and resets the flag, so each Set is taken by exactly one TryTake or Wait.
bool TGIFWakeEvent::TryTake()
{
    std::lock_guard lock(lock_);
    const bool was = set_;
    set_ = false;
    return was;
}

// A negative ms waits with no limit; zero gives a deadline already reached, so it only polls. The
// flag is cleared on return, as an auto-reset event.
bool TGIFWakeEvent::Wait(qint64 ms)
{
    using namespace std::chrono;
    std::unique_lock lock(lock_);
    if (ms < 0) {
        changed_.wait(lock, [this] { return set_; });
    } else {
        // Timed on the steady clock; each wait is given as a wall-clock
        // deadline (a plain timed wait, which thread checkers follow).
        const auto deadline = steady_clock::now() + milliseconds(ms);
        while (!set_) {
            const auto now = steady_clock::now();
            if (now >= deadline)
                break;
            // The remaining steady time is turned into a fresh wall-clock deadline on each round,
            // and every wakeup is checked again against the steady deadline.
            changed_.wait_until(lock, system_clock::now() + (deadline - now));
        }
    }
    const bool was = set_;
    set_ = false;
    return was;
}

namespace {

class RealClock final : public TGIFPainterClock {
public:
    qint64 NowMs() override
    {
        using namespace std::chrono;
        // Only differences between two readings mean anything; the epoch is the steady clock's
        // own.
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    void Sleep(qint64 ms) override
    {
        // Zero or negative only yields the thread instead of sleeping.
        if (ms <= 0)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    bool Wait(TGIFWakeEvent &event, qint64 ms) override { return event.Wait(ms); }
};

RealClock realClock;
// Atomic because painter threads read the clock while another thread may swap it.
std::atomic<TGIFPainterClock *> currentClock{&realClock};

// Steps that painter threads hand to the GUI thread, run in order. Made on
// first use and never freed: a painter thread may still post its end step
// while the program exits.
struct StepQueue {
    std::mutex lock;
    std::deque<std::function<void()>> steps;
};

StepQueue &stepQueue()
{
    static StepQueue *queue = new StepQueue;
    return *queue;
}

// Each post also queues one call to CheckGifPainterSteps in the application's thread; as one drain
// runs every step, later calls may find the queue empty. With no application the steps wait until
// someone drains them.
void postStep(std::function<void()> step)
{
    {
        std::lock_guard lock(stepQueue().lock);
        stepQueue().steps.push_back(std::move(step));
    }
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] { CheckGifPainterSteps(); }, Qt::QueuedConnection);
}

bool inGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    // With no application object, every thread counts as the GUI thread.
    return !app || QThread::currentThread() == app->thread();
}

QColor colorOf(TColor color)
{
    // TColor keeps red in the low byte, then green, then blue: 0x00FF00 gives QColor(0, 255, 0).
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

void copyArea(QImage &target, const QImage &source, const QRect &area)
{
    QPainter painter(&target);
    // Source mode replaces the target's pixels instead of blending, so a restore is exact.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(area.topLeft(), source, area);
}

} // namespace

TGIFPainterClock &GifPainterClock() { return *currentClock.load(); }

TGIFPainterClock *SetGifPainterClock(TGIFPainterClock *clock)
{
    // Passing null brings back the real clock. The previous clock is returned, or null when it was
    // the real one, so passing the result back restores the earlier state.
    TGIFPainterClock *previous = currentClock.exchange(clock ? clock : &realClock);
    return previous == &realClock ? nullptr : previous;
}

int PendingGifPainterSteps()
{
    std::lock_guard lock(stepQueue().lock);
    return int(stepQueue().steps.size());
}

// Each step is popped under the lock but run outside it, so a step may post more steps and painter
// threads may post meanwhile; those are run in this same call. True when at least one step ran.
bool CheckGifPainterSteps()
{
    bool ran = false;
    for (;;) {
        std::function<void()> step;
        {
            std::lock_guard lock(stepQueue().lock);
            if (stepQueue().steps.empty())
                break;
            step = std::move(stepQueue().steps.front());
            stepQueue().steps.pop_front();
        }
        step();
        ran = true;
    }
    return ran;
}

// ---------------------------------------------------------------------------
// The painter.

TGIFPainter::TGIFPainter(TGIFPicture *picture, TGIFRenderOptions options, const QRect &rect, QImage *canvas)
    : PaintOptions(options), PainterSpeed(picture->SpeedPercent), picture_(picture), canvas_(canvas), rect_(rect),
      keepsBackground_(UsesDisposal(*picture, options, 2) || UsesDisposal(*picture, options, 3))
{
    const int frames = picture->FrameList().FrameTotal();
    // Only threaded, animated painters with at least two frames and a non-negative speed get a
    // wake event; without one, a threaded painter never blocks between frames.
    if ((PaintOptions & roOwnThread) && (PaintOptions & roAnimate) && frames >= 2 && PainterSpeed >= 0)
        WakeEvent = std::make_unique<TGIFWakeEvent>();

    // The background is the animation colour if set, else the screen background from the global
    // table, else white.
    if (picture->AnimBackColor != clNone)
        backColor_ = colorOf(picture->AnimBackColor);
    else if (picture->GlobalColorTable().ColorCount() > 0)
        backColor_ = colorOf(picture->ScreenBackColor());
    else
        backColor_ = Qt::white; // the window colour

    const QRect area(QPoint(0, 0), rect_.size());
    // The canvas as it was under rect before any frame, used to restore areas that disposal 2
    // frees when painting is transparent.
    if (UsesDisposal(*picture, options, 2) && (PaintOptions & roTransparent))
        UnderlayCopy = canvas_->copy(rect_).convertToFormat(QImage::Format_RGB32);
    if (keepsBackground_) {
        // SavedScreen starts as the canvas content and accumulates the frames; WorkFrame is
        // scratch space for disposal 3.
        SavedScreen = canvas_->copy(rect_).convertToFormat(QImage::Format_RGB32);
        WorkFrame = QImage(area.size(), QImage::Format_RGB32);
        WorkFrame.fill(backColor_);
    }
}

// Clearing the first frame restores its area as disposal 2 does, so roClearFirstFrame counts as
// method 2. Otherwise every frame's control extension is scanned.
bool TGIFPainter::UsesDisposal(TGIFPicture &picture, TGIFRenderOptions options, int method)
{
    if (method == 2 && (options & roClearFirstFrame))
        return true;
    for (int i = 0; i < picture.FrameList().FrameTotal(); ++i)
        if (const TGIFGraphicControlExtension *control = picture.FrameList().FrameAt(i)->ControlExtension)
            if (control->DisposalMethod() == method)
                return true;
    return false;
}

TGIFPainter *TGIFPainter::CreateWithRef(TGIFPainter **cell, TGIFRenderOptions options, const QRect &rect,
                                        QImage *canvas, TGIFPicture *picture)
{
    auto *painter = new TGIFPainter(picture, options, rect, canvas);
    // The cell is set before anyone can end the painter, so PainterFinished can null it.
    painter->cell_ = cell;
    if (cell)
        *cell = painter;
    return painter;
}

TGIFPainter::~TGIFPainter()
{
    // A painter thread's painter is freed by its end step, after the thread
    // has left its run; one without a thread by the run itself.
    if (thread_.joinable())
        thread_.join();
    // PainterFinished is safe to reach twice: it does its detaching only while picture_ is set.
    PainterFinished();
}

QString TGIFPainter::ErrorMessage() const
{
    std::lock_guard lock(stepLock_);
    return error_;
}

void TGIFPainter::fail(const QString &message)
{
    {
        // The first error is kept; later ones are dropped.
        std::lock_guard lock(stepLock_);
        if (error_.isEmpty())
            error_ = message;
    }
    // Terminating and notifying wakes a worker blocked in SyncCall.
    terminated_ = true;
    stepDone_.notify_all();
}

void TGIFPainter::StartPainter()
{
    // Only threaded painters start a thread, and only once.
    if (!HasOwnThread() || started_)
        return;
    started_ = true;
    thread_ = std::thread([this] { threadMain(); });
}

void TGIFPainter::StopPainter()
{
    terminated_ = true;
    if (!HasOwnThread())
        return;
    {
        // Taking and releasing stepLock_ means a SyncCall waiter that read terminated_ under the
        // lock is already waiting, so this notify reaches it.
        std::lock_guard lock(stepLock_);
    }
    stepDone_.notify_all();
    if (WakeEvent)
        WakeEvent->Set();
    // A painter never started must still run to its end to go away.
    StartPainter();
}

void TGIFPainter::threadMain()
{
    Execute();
    // The end handler runs in the GUI thread, which then frees the painter.
    postStep([this] {
        // The error is read before delete this, since it lives in the painter; the destructor's
        // join only waits for this thread to return from threadMain.
        const QString error = ErrorMessage();
        delete this;
        // Reported through the application's error report, never thrown
        // out of a destructor or a wait.
        if (!error.isEmpty())
            if (QCoreApplication *app = QCoreApplication::instance())
                QMetaObject::invokeMethod(app, [error] { throw GIFException(error); }, Qt::QueuedConnection);
    });
}

void TGIFPainter::SyncCall(void (TGIFPainter::*step)())
{
    if (terminated_)
        return;
    if (!HasOwnThread()) {
        (this->*step)();
        return;
    }
    // Shared so the queued step can still set the flag after a terminated SyncCall has already
    // returned and its frame is gone.
    auto done = std::make_shared<bool>(false);
    postStep([this, step, done] {
        // Checked when the step runs: a stop that came after it was queued
        // (the composed bitmap dropped, the picture going) must win.
        if (!terminated_) {
            try {
                (this->*step)();
            } catch (const std::exception &e) {
                fail(ExceptionMessage(e));
            }
        }
        {
            std::lock_guard lock(stepLock_);
            *done = true;
        }
        stepDone_.notify_all();
    });
    std::unique_lock lock(stepLock_);
    // Returns when the step is done or the painter is terminated; in the latter case the step may
    // still be queued and will then skip its body.
    stepDone_.wait(lock, [&] { return *done || terminated_; });
}

void TGIFPainter::FirePainterEvent(const TGIFNotifyEvent &event)
{
    if (!event)
        return;
    // The GUI-thread step reads the event through firing_, which stays valid because SyncCall
    // blocks until the step ran or the painter stopped.
    firing_ = &event;
    SyncCall(&TGIFPainter::RunEventHandler);
    firing_ = nullptr;
}

void TGIFPainter::RunEventHandler()
{
    if (firing_ && *firing_)
        (*firing_)(this);
}

// OnAnimEnd fires only after a normal end. currentFrame_ -1 marks that no frame is current, and
// ended_ is set last because Draw polls it.
void TGIFPainter::Execute()
{
    try {
        run();
        currentFrame_ = -1;
        FirePainterEvent(OnAnimEnd);
    } catch (const std::exception &e) {
        fail(ExceptionMessage(e));
        currentFrame_ = -1;
    }
    ended_ = true;
}

void TGIFPainter::run()
{
    TGIFPainterClock &clock = GifPainterClock();
    const TGIFFrameList &frames = picture_->FrameList();
    const bool ownThread = HasOwnThread();
    const bool animate = PaintOptions & roAnimate;
    // A handler that sets RunAgain restarts the whole animation from frame 0 with a new
    // OnAnimStart.
    RunAgain = true;
    while (RunAgain && !terminated_) {
        currentFrame_ = 0;
        FirePainterEvent(OnAnimStart);
        firstFrameShown_ = false;
        RunAgain = false;

        int loops = 1;
        int loopStart = 0;
        bool loopSeen = false;
        // Delay units to wait before the next frame: a threaded painter shows the first frame at
        // once, an inline one waits one unit first.
        int units = ownThread ? 0 : 1;
        LastDisposal = 1;
        qint64 timeMark = clock.NowMs();
        qint64 overrun = 0;
        for (;;) {
            currentFrame_ = loopStart;
            if (firstFrameShown_)
                FirePainterEvent(OnAnimLoop);
            bool shownInPass = false;
            while (currentFrame_ < frames.FrameTotal() && !terminated_ && !RunAgain) {
                TGIFSubImage *frame = frames.FrameAt(currentFrame_);
                if (frame->FrameEmpty())
                    break;
                if (units > 0) {
                    // The frame is rendered in the GUI thread's paint step;
                    // here only the time is kept.
                    const qint64 now = clock.NowMs();
                    qint64 wait;
                    if (PainterSpeed > 0) {
                        // overrun holds the previous wait, so elapsed is the time spent beyond it
                        // in painting and handlers; half of it is taken off. If units times
                        // DelayUnitMs is 100 ms and 20 ms were extra, left is 90, and speed 200
                        // waits 45 ms.
                        const qint64 elapsed = now - timeMark - overrun;
                        const qint64 left = qint64(units) * DelayUnitMs - elapsed / 2;
                        // Keeps MulDiv's int arguments and its result in range.
                        if (left >= INT32_MIN && left <= INT32_MAX &&
                            std::abs(left * 100 / PainterSpeed) < INT32_MAX) {
                            wait = MulDiv(int(left), 100, PainterSpeed);
                            overrun = wait;
                        } else { // a clock gone far astray
                            wait = 12000;
                            overrun = 0;
                        }
                    } else {
                        // Speed 0 or below: a threaded painter waits on the wake event without
                        // limit, an inline one at most 12000 ms.
                        wait = ownThread ? -1 : 12000;
                    }
                    timeMark = now;
                    if (ownThread) {
                        // With a positive speed and no time left it does not wait. A wake event
                        // that fires ends the wait early and restarts the timing from now.
                        if ((wait > 0 || PainterSpeed == 0) && WakeEvent && clock.Wait(*WakeEvent, wait)) {
                            overrun = 0;
                            timeMark = clock.NowMs();
                        }
                    } else {
                        // Sleeps in slices of at most 100 ms and pumps events between them, so the
                        // GUI answers and a stop or RunAgain cuts the wait; each slice counts at
                        // least 1 ms so the loop ends even on a clock that stands still.
                        qint64 remaining = std::max<qint64>(wait, 1);
                        while (remaining > 0 && !terminated_ && !RunAgain) {
                            const qint64 before = clock.NowMs();
                            clock.Sleep(std::min<qint64>(remaining, 100));
                            remaining -= std::max<qint64>(clock.NowMs() - before, 1);
                            if (QCoreApplication::instance() && !terminated_)
                                QCoreApplication::processEvents();
                        }
                    }
                } else {
                    clock.Sleep(0);
                }
                if (terminated_)
                    break;
                FirePainterEvent(OnAnimFrame);
                if (terminated_)
                    break;

                // A frame without a control extension uses disposal 1.
                CurrentDisposal = 1;
                const TGIFExtensionList &extensions = frame->FrameExtensions();
                for (int i = 0; i < extensions.FrameTotal(); ++i) {
                    TGIFItem *item = extensions.ItemAt(i);
                    if (auto *loop = dynamic_cast<TGIFAppExtNSLoop *>(item)) {
                        // Only the first loop extension of a run counts; later passes restart at
                        // its frame. Looping for ever (count 0 or roRepeatAlways) is kept to
                        // threaded painters, since an inline one would never return.
                        if (!loopSeen) {
                            loopSeen = true;
                            loops = loop->LoopCount;
                            if ((loop->LoopCount == 0 || (PaintOptions & roRepeatAlways)) && ownThread)
                                loops = -1;
                            loopStart = currentFrame_;
                        }
                    } else if (auto *control = dynamic_cast<TGIFGraphicControlExtension *>(item)) {
                        CurrentDisposal = control->DisposalMethod();
                    }
                }

                // The paint runs in the GUI thread; buffered painting only when some frame uses
                // disposal 2 or 3.
                SyncCall(KeepsBackground() ? &TGIFPainter::PaintBuffered : &TGIFPainter::PaintDirect);
                LastDisposal = CurrentDisposal;
                if (terminated_)
                    break;
                shownInPass = true;

                // A zero delay becomes DefaultDelay, others are raised to MinDelay, and an inline
                // painter caps them at MaxInlineDelay.
                units = DefaultDelay;
                if (frame->ControlExtension && frame->ControlExtension->FrameDelay() != 0) {
                    units = std::max<int>(frame->ControlExtension->FrameDelay(), MinDelay);
                    if (!ownThread)
                        units = std::min(units, MaxInlineDelay);
                }

                const int shown = currentFrame_;
                FirePainterEvent(OnAnimFrameDone);
                if (terminated_)
                    break;
                // A handler may have moved currentFrame_; then the frame is not advanced again.
                if (currentFrame_ == shown)
                    ++currentFrame_;
                if (!animate)
                    break;
            }
            // Negative loops never reach zero. With a loop count of 3, the passes leave 2, 1, then
            // 0, so three passes are shown in all.
            if (loops > 0)
                --loops;
            ++passesDone_;
            if (!(animate && (PaintOptions & roRepeat)))
                break;
            // A pass that showed nothing would show nothing again, for ever.
            if (!shownInPass)
                break;
            if (!((loops != 0 || (PaintOptions & roRepeatAlways)) && !terminated_ && !RunAgain))
                break;
        }
    }
}

void TGIFPainter::notifyChanged()
{
    // Only painting into the picture's own composed bitmap tells the picture it changed.
    if (picture_ && canvas_ == &picture_->ComposedBitmap)
        picture_->Changed(this);
}

// Paints the frame straight onto the canvas with no background kept, as disposal 0 and 1 need
// nothing undone.
void TGIFPainter::PaintDirect()
{
    TGIFSubImage *frame = picture_->FrameList().FrameAt(currentFrame_);
    {
        QPainter painter(canvas_);
        PaintFrame(painter, *frame, rect_, PaintOptions & roTile, PaintOptions & roTransparent);
    }
    firstFrameShown_ = true;
    notifyChanged();
}

void TGIFPainter::CopyToTarget(const QImage &buffer)
{
    QPainter painter(canvas_);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(rect_.topLeft(), buffer);
}

void TGIFPainter::PaintBuffered()
{
    // With roCheckDC, a canvas gone null stops the painter instead of painting.
    if ((PaintOptions & roCheckDC) && canvas_->isNull()) {
        terminated_ = true;
        return;
    }
    TGIFSubImage &frame = *picture_->FrameList().FrameAt(currentFrame_);
    const bool clearFirst = (PaintOptions & roClearFirstFrame) && currentFrame_ == 0;
    const bool tile = PaintOptions & roTile;
    const bool transparent = PaintOptions & roTransparent;
    const QRect whole(QPoint(0, 0), rect_.size());

    const auto drawInto = [&](QImage &surface, const QRect &area) {
        if (clearFirst)
            RestoreFrameArea(frame);
        QPainter painter(&surface);
        PaintFrame(painter, frame, area, tile, transparent);
    };
    // Disposal 0 and 1 let frames accumulate in SavedScreen. Disposal 2 shows the frame, then
    // restores its area in SavedScreen, so the next frame starts on the background while the
    // canvas still shows this one. Disposal 3 leaves SavedScreen untouched: after a 0 or 1 frame
    // the canvas equals SavedScreen and is drawn on directly, otherwise the frame is composed over
    // a copy of SavedScreen. Other values draw nothing.
    switch (CurrentDisposal) {
    case 0:
    case 1:
        drawInto(SavedScreen, whole);
        CopyToTarget(SavedScreen);
        break;
    case 2:
        drawInto(SavedScreen, whole);
        CopyToTarget(SavedScreen);
        RestoreFrameArea(frame);
        break;
    case 3:
        if (LastDisposal == 0 || LastDisposal == 1) {
            drawInto(*canvas_, rect_);
        } else if (LastDisposal == 2 || LastDisposal == 3) {
            WorkFrame = SavedScreen.copy();
            drawInto(WorkFrame, whole);
            CopyToTarget(WorkFrame);
        }
        break;
    default:
        break;
    }
    firstFrameShown_ = true;
    notifyChanged();
}

void TGIFPainter::RestoreFrameArea(TGIFSubImage &frame)
{
    const QRect whole(QPoint(0, 0), rect_.size());
    const bool tile = PaintOptions & roTile;
    // Transparent painting puts back what was under the frame, on each tile when tiling; without
    // an underlay nothing is restored.
    if (PaintOptions & roTransparent) {
        if (UnderlayCopy.isNull())
            return;
        if (tile)
            ForEachFrameTile(frame, whole, [&](const QRect &at) { copyArea(SavedScreen, UnderlayCopy, at); });
        else
            copyArea(SavedScreen, UnderlayCopy, FrameRectIn(frame, whole));
        return;
    }
    QPainter painter(&SavedScreen);
    // Tiling a frame smaller than the picture in both sizes fills each tile with the animation
    // colour; otherwise the frame's rect is filled with the background colour.
    if (tile && frame.Width() != picture_->Width() && frame.Height() != picture_->Height()) {
        const QColor raw = colorOf(picture_->AnimBackColor);
        ForEachFrameTile(frame, whole, [&](const QRect &at) { painter.fillRect(at, raw); });
    } else {
        painter.fillRect(FrameRectIn(frame, whole), backColor_);
    }
}

void TGIFPainter::PainterFinished()
{
    // Clearing picture_ makes later calls skip this part; the lock keeps the list consistent with
    // other threads.
    if (picture_) {
        std::lock_guard lock(picture_->PaintersLock);
        if (cell_ && *cell_ == this)
            *cell_ = nullptr;
        picture_->Painters.removeAll(this);
        picture_ = nullptr;
    }
    SavedScreen = WorkFrame = UnderlayCopy = QImage();
    WakeEvent.reset();
}

// ---------------------------------------------------------------------------
// The picture's side.

TGIFPainter *TGIFPicture::StartPainting(TGIFPainter **cell, QImage *canvas, TGIFRenderOptions options,
                                        const QRect &rect)
{
    // An empty picture, a missing canvas or an inverted rect starts nothing and clears the cell.
    if (GetEmpty() || !canvas || rect.left() > rect.right() || rect.top() > rect.bottom()) {
        if (cell)
            *cell = nullptr;
        return nullptr;
    }
    if (FrameList().FrameTotal() == 1)
        options &= TGIFRenderOptions(~(roOwnThread | roAnimate));
    TGIFPainter *painter = TGIFPainter::CreateWithRef(cell, options, rect, canvas, this);
    {
        std::lock_guard lock(PaintersLock);
        Painters.append(painter);
    }
    painter->OnAnimStart = OnAnimStart;
    painter->OnAnimFrame = OnAnimFrame;
    painter->OnAnimFrameDone = OnAnimFrameDone;
    painter->OnAnimLoop = OnAnimLoop;
    painter->OnAnimEnd = OnAnimEnd;
    // A threaded painter is returned unstarted; it ends only after StartPainter or StopPainter, as
    // the latter starts it too.
    if (options & roOwnThread)
        return painter;
    // Without a thread the whole run happens here.
    painter->Execute();
    const QString error = painter->ErrorMessage();
    delete painter;
    if (cell)
        *cell = nullptr;
    if (!error.isEmpty())
        throw GIFException(error);
    return nullptr;
}

void TGIFPicture::StopActivePainter()
{
    // A threaded painter leaves ActivePainter set until its end step runs; in the GUI thread that
    // step is drained here, elsewhere the loop yields to it. An inline painter ends with its run,
    // so one stop is enough.
    for (;;) {
        {
            std::lock_guard lock(PaintersLock);
            if (!ActivePainter)
                break;
            ActivePainter->StopPainter();
            if (!ActivePainter->HasOwnThread())
                break;
        }
        // The painter clears ActivePainter in its end step.
        if (!inGuiThread() || !CheckGifPainterSteps())
            std::this_thread::yield();
    }
    DropComposedBitmap();
}

void TGIFPicture::StopAllPainters()
{
    // Repeats until no threaded painters remain in the list, each leaving it in its end step;
    // painters without a thread are stopped but not waited for.
    for (;;) {
        int threaded = 0;
        {
            std::lock_guard lock(PaintersLock);
            for (qsizetype i = Painters.size() - 1; i >= 0; --i) {
                Painters[i]->StopPainter();
                if (Painters[i]->HasOwnThread())
                    ++threaded;
            }
        }
        if (threaded == 0)
            break;
        if (!inGuiThread() || !CheckGifPainterSteps())
            std::this_thread::yield();
    }
    DropComposedBitmap();
}

void TGIFPicture::DropComposedBitmap()
{
    {
        std::lock_guard lock(PaintersLock);
        // The active painter is stopped before the bitmap goes, so its queued paint steps, which
        // check terminated_, skip drawing into it.
        if (ActivePainter)
            ActivePainter->StopPainter();
    }
    ComposedBitmap = QImage();
}

QImage *TGIFPicture::NewComposedBitmap()
{
    if (ComposedBitmap.isNull()) {
        // At least 1 × 1 pixels and black until frames are painted on it.
        ComposedBitmap = QImage(std::max(1, Width()), std::max(1, Height()), QImage::Format_RGB32);
        ComposedBitmap.fill(Qt::black);
    }
    return &ComposedBitmap;
}

QImage *TGIFPicture::GetComposedBitmap()
{
    if (GetEmpty())
        return nullptr;
    if (!ComposedBitmap.isNull())
        return &ComposedBitmap;
    TGIFSubImage &first = *FrameList().FrameAt(0);
    // A first frame covering the whole picture is used as it is; a smaller or empty one is painted
    // onto a black bitmap.
    if (first.Width() == Width() && first.Height() == Height() && !first.FrameEmpty()) {
        ComposedBitmap = first.RenderedBitmap().convertToFormat(QImage::Format_RGB32);
    } else {
        NewComposedBitmap();
        QPainter painter(&ComposedBitmap);
        PaintFrame(painter, first, ComposedBitmap.rect(), false, false);
    }
    return &ComposedBitmap;
}

void TGIFPicture::DrawComposed(const QRect &rect, const QImage &bitmap)
{
    // Only works inside Draw, which sets drawCanvas_.
    if (!drawCanvas_ || bitmap.isNull())
        return;
    QPainter painter(drawCanvas_);
    if (!(RenderOptions() & roTile)) {
        painter.drawImage(rect, bitmap);
        return;
    }
    // Tiling fills rect with picture-sized copies, stepping by the picture's size.
    const int stepX = std::max(1, Width()), stepY = std::max(1, Height());
    for (int x = rect.left(); x < rect.left() + rect.width(); x += stepX)
        for (int y = rect.top(); y < rect.top() + rect.height(); y += stepY)
            painter.drawImage(QRect(x, y, stepX, stepY), bitmap);
}

void TGIFPicture::Draw(QImage &canvas, const QRect &rect)
{
    if (drawing_ || GetEmpty())
        return;
    // Sets the drawing flags for the duration of Draw and clears them on every return, so a nested
    // Draw is ignored.
    struct Drawing {
        TGIFPicture &picture;
        Drawing(TGIFPicture &p, QImage &canvas) : picture(p)
        {
            picture.drawing_ = true;
            picture.drawCanvas_ = &canvas;
        }
        ~Drawing()
        {
            picture.drawing_ = false;
            picture.drawCanvas_ = nullptr;
        }
    } drawing(*this, canvas);

    const TGIFRenderOptions options = RenderOptions();
    const int frames = FrameList().FrameTotal();
    if (frames == 1 || !(options & roAnimate)) {
        // A FixedFrame outside the frame range falls back to frame 0.
        const int index = FixedFrame >= 0 && FixedFrame < frames ? FixedFrame : 0;
        QPainter painter(&canvas);
        PaintFrame(painter, *FrameList().FrameAt(index), rect, options & roTile, options & roTransparent);
        return;
    }
    // A composed bitmap already made is reused unless painting goes straight onto the target.
    if (!ComposedBitmap.isNull() && !(options & roOnTarget)) {
        DrawComposed(rect, *GetComposedBitmap());
        return;
    }

    std::lock_guard lock(PaintersLock);
    // A painter already running on this canvas and rect is left alone.
    if (ActivePainter && ActivePainter->Canvas() == &canvas && ActivePainter->Rect() == rect)
        return;
    StopActivePainter();
    QImage *target = &canvas;
    QRect targetRect = rect;
    if (!(options & roOnTarget)) {
        target = NewComposedBitmap();
        targetRect = target->rect();
        // The composed bitmap is seeded with the canvas content under rect, scaled to the bitmap's
        // size.
        QPainter painter(target);
        painter.drawImage(targetRect, canvas, rect);
    }
    TGIFPainter *painter = StartPainting(&ActivePainter, target, options, targetRect);
    if (!painter)
        return;
    painter->StartPainter();
    // On the target, the painter paints onto the canvas itself and Draw is done.
    if (options & roOnTarget)
        return;
    // Until the first frame is on the composed bitmap: the painter's steps
    // run here. A run that ends, or a pass that shows nothing, ends the wait.
    for (;;) {
        const bool ran = CheckGifPainterSteps();
        // ActivePainter differing from painter means the painter has already ended and cleared the
        // cell.
        if (ActivePainter != painter || painter->FirstFrameShown() || painter->Ended() || painter->PassesDone() > 0)
            break;
        if (!ran)
            std::this_thread::yield();
    }
    if (QImage *composed = GetComposedBitmap())
        DrawComposed(rect, *composed);
}
