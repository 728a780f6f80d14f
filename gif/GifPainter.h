#pragma once

#include "gif/GifPicture.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Drawing a GIF picture and animating it. A painter steps through the frames
// with their delays, disposal methods and loop count, either inside the draw
// call or on a thread of its own. A painter thread only waits and keeps time:
// every paint step and every event handler runs in the GUI thread, queued
// there and picked up by CheckGifPainterSteps.

// An auto-reset event: Set wakes one wait, or the next one to come.
class TGIFWakeEvent {
public:
    void Set();
    // Takes the event when it is set.
    bool TryTake();
    // Waits up to `ms` (negative: for ever); true when the event was set.
    bool Wait(qint64 ms);

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool set_ = false;
};

// Time as the painters see it; tests install a fake one.
class TGIFPainterClock {
public:
    virtual ~TGIFPainterClock() = default;
    virtual qint64 NowMs() = 0;
    // Sleeps; 0 only yields the processor.
    virtual void Sleep(qint64 ms) = 0;
    // Waits on the event up to `ms` (negative: for ever); true when woken.
    virtual bool Wait(TGIFWakeEvent &event, qint64 ms) = 0;
};

TGIFPainterClock &GifPainterClock();
// Installs a clock (nullptr: the real one) and answers the previous one.
TGIFPainterClock *SetGifPainterClock(TGIFPainterClock *clock);

// Runs the paint steps and end handlers that painter threads queued for the
// GUI thread, in order; true when there was one. GUI thread only.
bool CheckGifPainterSteps();
// Steps waiting for the GUI thread.
int PendingGifPainterSteps();

class TGIFPainter {
public:
    // Milliseconds a painter waits per delay unit (a GIF delay counts
    // hundredths of a second), and the delays in units.
    static constexpr int DelayUnitMs = 12;
    static constexpr int DefaultDelay = 10;
    static constexpr int MinDelay = 3;
    static constexpr int MaxInlineDelay = 1000;

    // Made in the GUI thread, not yet running. `canvas` must outlive the
    // painter (the picture's ComposedBitmap does).
    TGIFPainter(TGIFPicture *picture, TGIFRenderOptions options, const QRect &rect, QImage *canvas);
    // The same, stored into `cell` (the picture's ActivePainter).
    static TGIFPainter *CreateWithRef(TGIFPainter **cell, TGIFRenderOptions options, const QRect &rect,
                                      QImage *canvas, TGIFPicture *picture);
    ~TGIFPainter();
    TGIFPainter(const TGIFPainter &) = delete;
    TGIFPainter &operator=(const TGIFPainter &) = delete;

    // Starts the thread of a painter with its own thread.
    void StartPainter();
    // Asks the painter to end at its next check; cuts a wait short.
    void StopPainter();
    // The run: every pass through the frames.
    void Execute();

    bool Terminated() const { return terminated_; }
    bool HasOwnThread() const { return (PaintOptions & roOwnThread) != 0; }
    // The run is over (a painter thread then goes at the next step check).
    bool Ended() const { return ended_; }
    bool FirstFrameShown() const { return firstFrameShown_; }
    // Passes completed so far.
    int PassesDone() const { return passesDone_; }
    int CurrentFrame() const { return currentFrame_; }
    // Event handlers may move the animation to another frame.
    void SetCurrentFrame(int index) { currentFrame_ = index; }
    QImage *Canvas() const { return canvas_; }
    QRect Rect() const { return rect_; }
    TGIFPicture *Picture() const { return picture_; }
    // Whether the painter keeps the screen under the frames (disposal 2 or 3).
    bool KeepsBackground() const { return keepsBackground_; }
    // Whether a frame of the picture uses the disposal method (the first
    // frame's clearing counts as method 2).
    static bool UsesDisposal(TGIFPicture &picture, TGIFRenderOptions options, int method);
    // The message of an error that ended the run; empty when none.
    QString ErrorMessage() const;

    const TGIFRenderOptions PaintOptions;
    const int PainterSpeed;
    TGIFNotifyEvent OnAnimStart, OnAnimFrame, OnAnimFrameDone, OnAnimLoop, OnAnimEnd;

private:
    void run();
    void threadMain();
    // Runs a step in the GUI thread (directly without a thread of our own),
    // never once the painter is terminated.
    void SyncCall(void (TGIFPainter::*step)());
    void FirePainterEvent(const TGIFNotifyEvent &event);
    void RunEventHandler();
    void PaintDirect();
    void PaintBuffered();
    void RestoreFrameArea(TGIFSubImage &frame);
    void CopyToTarget(const QImage &buffer);
    void PainterFinished();
    void fail(const QString &message);
    void notifyChanged();

    TGIFPicture *picture_;
    QImage *canvas_;
    const QRect rect_;
    const bool keepsBackground_;
    TGIFPainter **cell_ = nullptr;
    std::atomic<int> currentFrame_{-1};
    int CurrentDisposal = 1, LastDisposal = 1;
    QImage SavedScreen, WorkFrame, UnderlayCopy;
    QColor backColor_;
    std::unique_ptr<TGIFWakeEvent> WakeEvent;
    bool RunAgain = false;
    std::atomic<bool> firstFrameShown_{false};
    std::atomic<bool> terminated_{false};
    std::atomic<bool> ended_{false};
    std::atomic<int> passesDone_{0};
    const TGIFNotifyEvent *firing_ = nullptr;

    std::thread thread_;
    bool started_ = false;
    // A queued step finished or was given up; the painter thread waits on it.
    mutable std::mutex stepLock_;
    std::condition_variable stepDone_;
    QString error_;
};
