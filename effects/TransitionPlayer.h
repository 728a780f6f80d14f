#pragma once

#include "effects/WorkBitmap.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

enum TBackgroundMode { bmNone, bmTiled, bmStretched, bmCentered };

class TCustomTransitionPlayer;
using TNotifyEvent = std::function<void(TCustomTransitionPlayer *sender)>;
// Picture is the new picture, Screen the frame being drawn (or the old image
// for OnStart).
using TCustomDrawEvent =
    std::function<void(TCustomTransitionPlayer *sender, TWorkBitmap &picture, TWorkBitmap &screen)>;

// Plays a transition from the image it shows (or its background) to Picture:
// PlayPercent advances by Step every Delay ms, each step renders one frame
// with the style's procedure (or OnCustomDraw for style 0) and shows it.
//
// Threads: with Threaded set, a ticker thread of the player steps the show and
// renders under ShowLock (with OnBeforeNewFrame, OnAfterNewFrame and
// OnCustomDraw on that thread); progress and the end are posted to the GUI
// thread, tagged with the show's serial number so a late notice of a show
// that has ended is dropped. Otherwise the GUI thread steps in a loop that
// keeps handling events between steps. OnStart, OnProgress, OnComplete,
// OnStop and OnChange always run on the GUI thread. Stopping joins the ticker
// and never holds ShowLock meanwhile, so a frame being rendered finishes first.
class TCustomTransitionPlayer : public QWidget {
    Q_OBJECT
public:
    explicit TCustomTransitionPlayer(QWidget *parent = nullptr);
    ~TCustomTransitionPlayer() override;

    // --- properties
    int Style() const { return style_; }
    void SetStyle(int style);
    QString StyleName() const;
    void SetStyleName(const QString &name);
    int Step() const { return step_; }
    void SetStep(int step);
    int Delay() const { return delay_; }
    void SetDelay(int delayMs) { delay_ = uint16_t(delayMs); }
    bool Threaded() const { return threaded_; }
    void SetThreaded(bool on) { threaded_ = on; }
    bool OverDraw() const { return overDraw_; }
    void SetOverDraw(bool on) { overDraw_ = on; }
    bool Manual() const { return manual_; }
    void SetManual(bool on);
    bool Reverse() const { return reverse_; }
    void SetReverse(bool on) { reverse_ = on; }
    bool ExactTiming() const { return exactTiming_; }
    void SetExactTiming(bool on) { exactTiming_ = on; }
    const QImage &Picture() const { return picture_; }
    void SetPicture(const QImage &picture);
    const QImage &BgPicture() const { return bgPicture_; }
    void SetBgPicture(const QImage &picture);
    TBackgroundMode BgMode() const { return bgMode_; }
    void SetBgMode(TBackgroundMode mode);
    bool Center() const { return center_; }
    void SetCenter(bool on);
    bool Stretch() const { return stretch_; }
    void SetStretch(bool on);
    bool Proportional() const { return proportional_; }
    void SetProportional(bool on);
    QColor FrameColor() const { return frameColor_; }
    void SetFrameColor(const QColor &color);
    int FrameWidth() const { return frameWidth_; }
    void SetFrameWidth(int width);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool on);
    // Background colour, and the colour under transparent parts of Picture;
    // white, the window colour, unless set.
    QColor Color() const { return color_; }
    void SetColor(const QColor &color);

    // --- state
    int PlayPercent() const { return playPercent_; }
    bool IsPlaying() const { return isPlaying_; }
    bool Stopping() const { return stopping_; }
    bool FromBackground() const { return fromBackground_; }
    QRect PictureRect() const;
    QRect DisplayRect() const;

    // --- operations
    void StartShow();
    void StopShow();
    // Ends the show where it stands (the frame shown stays, nothing more is
    // drawn), then fires OnComplete (unless stopping) and OnStop.
    void FinishShow();
    void ClearShow();
    // Moves a playing show to value (above 100 counts as 100) and shows it.
    void SetPlayPercent(int value);
    // Draws the frame of the current PlayPercent into the display bitmap.
    void RenderShowFrame();
    // The control painted into a bitmap of Picture's size, as it shows now.
    QImage CaptureShowFrame();
    // A copy of the display bitmap (null when nothing is shown).
    QImage DisplayImage();

    // --- events
    TNotifyEvent OnProgress, OnChange, OnComplete, OnStop, OnMouseEnter, OnMouseLeave;
    TCustomDrawEvent OnStart, OnBeforeNewFrame, OnAfterNewFrame, OnCustomDraw;

protected:
    virtual void PaintBackground(QPainter &painter, const QRect &rect);
    virtual void PaintDisplay(QPainter &painter);
    virtual void DoChange();
    virtual void DoProgress();
    virtual void DoCustomDraw(TWorkBitmap &picture, TWorkBitmap &screen);
    virtual void DoComplete();
    virtual void DoStart(TWorkBitmap &picture, TWorkBitmap &screen);
    virtual void DoStop();

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    // What the ticker thread hands to the GUI thread, as a queued call each,
    // delivered in the order posted.
    enum class NoticeKind { Progress, Done, Failed, Stop, Finish };
    struct Notice {
        NoticeKind kind;
        uint64_t serial;
        std::string message;
    };
    void PostNotice(Notice notice);
    void DeliverNotice(const Notice &notice);

    void PrepareShow();
    void RunShow();
    bool StepOnce();
    void StartTicker();
    void StopTicker();
    void TickerLoop(uint64_t serial, int periodMs);
    void FitPictureRect();
    void RefreshOldImage();
    void PictureChanged();
    void BgPictureChanged();
    void AdjustSize();
    void TileDraw(QPainter &painter, const QRect &rect, const QImage &graphic);
    bool OnTickerThread() const;

    // Properties read by the ticker thread are atomic.
    std::atomic<int> style_{51};
    std::atomic<uint16_t> step_{4};
    std::atomic<uint16_t> delay_{40};
    std::atomic<bool> threaded_{true};
    std::atomic<bool> manual_{false};
    std::atomic<bool> reverse_{false};
    std::atomic<bool> exactTiming_{false};
    bool overDraw_ = true;
    QImage picture_;
    QImage bgPicture_;
    TBackgroundMode bgMode_ = bmTiled;
    bool center_ = false;
    bool stretch_ = false;
    bool proportional_ = false;
    QColor frameColor_;
    int frameWidth_ = 0;
    bool autoSize_ = false;
    QColor color_;

    std::atomic<int> playPercent_{0};
    std::atomic<bool> isPlaying_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<uint64_t> serial_{0};
    std::atomic<int64_t> lastTick_{0};
    bool fromBackground_ = false;
    bool destroying_ = false;

    // Guards the bitmaps and the rectangles; re-entrant for its own thread.
    mutable std::recursive_mutex showLock_;
    TWorkBitmap display_;
    std::unique_ptr<TWorkBitmap> oldImage_;
    std::unique_ptr<TWorkBitmap> newImage_;
    QRect pictureRect_;
    QRect displayRect_;

    std::thread ticker_;
    std::atomic<std::thread::id> tickerId_{};
    std::mutex tickerMutex_;
    std::condition_variable tickerWake_;
    bool tickerStop_ = false;
};

// The published form of the player; it adds nothing.
class TTransitionPlayer : public TCustomTransitionPlayer {
    Q_OBJECT
public:
    using TCustomTransitionPlayer::TCustomTransitionPlayer;
};
