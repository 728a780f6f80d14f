/*
 * Plays a transition widget that turns an old image (the current display or the background) into a
 * new picture. StartShow calls PrepareShow, which builds the old and new work bitmaps and
 * display_, then RunShow steps on the GUI thread with nested event handling or starts a ticker
 * thread. Each step goes StepOnce, then SetPlayPercent, then RenderShowFrame, which rebuilds
 * display_ from the old image plus the style's effect at the current percentage. Ticker work
 * reaches the GUI thread as queued notices tagged with serial_, which changes at every start and
 * end so stale notices are ignored. showLock_ guards the images and rectangles both threads use,
 * and callbacks run through the Do* methods.
 */
#include "effects/TransitionPlayer.h"

#include "common/Random.h"
#include "effects/Blit.h"
#include "effects/EffectTable.h"
#include "effects/TransitionToolkit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <stdexcept>

namespace {

int64_t NowMs()
{
    // steady_clock is used so that wall-clock adjustments cannot distort step timing.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Bounds of the ticker period: the timer's own minimum and a ceiling that a
// 16-bit delay never reaches.
constexpr int kMinPeriodMs = 1;
constexpr int kMaxPeriodMs = 1000000;

} // namespace

TCustomTransitionPlayer::TCustomTransitionPlayer(QWidget *parent)
    : QWidget(parent), frameColor_(QColor(180, 180, 180)), color_(Qt::white)
{
    // PaintDisplay covers the whole widget every time, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(100, 100);
}

TCustomTransitionPlayer::~TCustomTransitionPlayer()
{
    destroying_ = true;
    StopShow();
    StopTicker();
}

// ---------------------------------------------------------------- properties

void TCustomTransitionPlayer::SetStyle(int style)
{
    // Out-of-range and unchanged styles are ignored. In manual play nothing else would redraw the
    // current percentage, so the frame is rendered here.
    if (style < 0 || style > 176 || style == style_)
        return;
    style_ = style;
    if (isPlaying_ && manual_ && !stopping_) {
        RenderShowFrame();
        update(displayRect_);
    }
}

QString TCustomTransitionPlayer::StyleName() const { return EffectName(style_); }

void TCustomTransitionPlayer::SetStyleName(const QString &name) { SetStyle(StyleOfName(name, style_)); }

void TCustomTransitionPlayer::SetStep(int step)
{
    // A step of zero or less becomes 1, so a show always advances.
    if (step <= 0)
        step = 1;
    else if (step > 100)
        step = 99;
    step_ = uint16_t(step);
}

void TCustomTransitionPlayer::SetManual(bool on)
{
    if (on == manual_)
        return;
    // Any running ticker is stopped before switching. When idle, the percentage resets to the
    // starting end for the direction; leaving manual mode during play resumes automatic stepping.
    StopTicker();
    manual_ = on;
    if (!isPlaying_)
        playPercent_ = reverse_ ? 100 : 0;
    else if (!on)
        RunShow();
}

void TCustomTransitionPlayer::SetPicture(const QImage &picture)
{
    picture_ = picture;
    PictureChanged();
}

void TCustomTransitionPlayer::SetBgPicture(const QImage &picture)
{
    bgPicture_ = picture;
    BgPictureChanged();
}

void TCustomTransitionPlayer::SetBgMode(TBackgroundMode mode)
{
    if (mode == bgMode_)
        return;
    bgMode_ = mode;
    // The background shows only when a background picture exists. The old image is repainted only
    // for a show that started from the background.
    if (!bgPicture_.isNull()) {
        if (fromBackground_ && oldImage_)
            RefreshOldImage();
        update();
    }
}

void TCustomTransitionPlayer::SetCenter(bool on)
{
    if (on == center_)
        return;
    center_ = on;
    // FitPictureRect recomputes displayRect_ and, for a show started from the background,
    // refreshes the old image at the new placement.
    FitPictureRect();
    if (!display_.Pixels.isNull())
        update();
}

void TCustomTransitionPlayer::SetStretch(bool on)
{
    if (on == stretch_)
        return;
    stretch_ = on;
    FitPictureRect();
    if (!display_.Pixels.isNull())
        update();
}

void TCustomTransitionPlayer::SetProportional(bool on)
{
    if (on == proportional_)
        return;
    proportional_ = on;
    FitPictureRect();
    if (!display_.Pixels.isNull())
        update();
}

void TCustomTransitionPlayer::SetFrameColor(const QColor &color)
{
    if (color == frameColor_)
        return;
    frameColor_ = color;
    // The frame is only drawn when frameWidth_ is nonzero, so a colour change is otherwise
    // invisible.
    if (frameWidth_ != 0 && !display_.Pixels.isNull())
        update();
}

void TCustomTransitionPlayer::SetFrameWidth(int width)
{
    if (width == frameWidth_)
        return;
    frameWidth_ = width;
    AdjustSize();
    if (!display_.Pixels.isNull()) {
        FitPictureRect();
        update();
    }
}

void TCustomTransitionPlayer::SetAutoSize(bool on)
{
    autoSize_ = on;
    AdjustSize();
}

void TCustomTransitionPlayer::SetColor(const QColor &color)
{
    color_ = color;
    update();
}

QRect TCustomTransitionPlayer::PictureRect() const
{
    // The rectangles are read under showLock_ because ticker-thread rendering and fitting use them
    // too.
    std::lock_guard lock(showLock_);
    return pictureRect_;
}

QRect TCustomTransitionPlayer::DisplayRect() const
{
    std::lock_guard lock(showLock_);
    return displayRect_;
}

void TCustomTransitionPlayer::AdjustSize()
{
    if (!autoSize_ || picture_.isNull())
        return;
    // The frame is counted on both sides: a 200x100 picture with frame 3 gives 206x106.
    resize(picture_.width() + 2 * frameWidth_, picture_.height() + 2 * frameWidth_);
}

void TCustomTransitionPlayer::PictureChanged()
{
    // No change notification is sent while the player is being destroyed.
    if (destroying_)
        return;
    AdjustSize();
    DoChange();
}

void TCustomTransitionPlayer::BgPictureChanged()
{
    if (bgMode_ == bmNone)
        return;
    if (fromBackground_ && oldImage_)
        RefreshOldImage();
    update();
}

// ---------------------------------------------------------------- the show

void TCustomTransitionPlayer::StartShow()
{
    // A picture without pixels counts as no picture.
    if (picture_.isNull() || picture_.width() <= 0 || picture_.height() <= 0 || isPlaying_)
        return;
    isPlaying_ = true;
    // A new serial makes notices still queued from an earlier show miss the serial_ checks in
    // DeliverNotice.
    ++serial_;
    try {
        PrepareShow();
        if (!manual_ && !stopping_)
            RunShow();
    } catch (...) {
        StopTicker();
        {
            std::lock_guard lock(showLock_);
            newImage_.reset();
            oldImage_.reset();
        }
        isPlaying_ = false;
        ++serial_;
        throw;
    }
}

void TCustomTransitionPlayer::PrepareShow()
{
    const int w = picture_.width();
    const int h = picture_.height();
    {
        std::lock_guard lock(showLock_);
        // The old image comes from the current display only with overDraw_ and a display of the
        // picture's exact size. Otherwise it starts as color_, and because fromBackground_ is set,
        // FitPictureRect below repaints it from the background.
        const bool fromDisplay =
            overDraw_ && !display_.Pixels.isNull() && display_.width() == w && display_.height() == h;
        fromBackground_ = !fromDisplay;
        oldImage_ = std::make_unique<TWorkBitmap>(w, h);
        if (fromDisplay)
            CopyBlock(oldImage_->Pixels, 0, 0, w, h, display_.Pixels, 0, 0);
        else
            oldImage_->Pixels.fill(color_);

        newImage_ = std::make_unique<TWorkBitmap>(w, h);
        newImage_->Pixels.fill(color_);
        {
            // The picture is drawn over color_, so its transparent pixels show that colour. The
            // painter is scoped to end before the images are checked and copied.
            QPainter painter(&newImage_->Pixels);
            painter.drawImage(0, 0, picture_);
        }
        display_.Pixels = QImage(w, h, QImage::Format_RGB32);
        // A QImage that cannot be allocated is null; the throw reaches StartShow's handler.
        if (display_.Pixels.isNull() || oldImage_->Pixels.isNull() || newImage_->Pixels.isNull())
            throw std::runtime_error("内存不足");

        // What stays fixed through the show, drawn from the process generator
        // so a run is reproducible from its seed.
        const uint32_t key = uint32_t(Random(0x7FFFFFFF));
        newImage_->ShowKey = oldImage_->ShowKey = display_.ShowKey = key;
        display_.Random.setSeed(uint32_t(Random(0x7FFFFFFF)));
        pictureRect_ = QRect(0, 0, w, h);
    }
    // This runs between the two locked blocks. FitPictureRect takes showLock_ itself and may
    // refresh the old image before it is copied into display_.
    FitPictureRect();
    {
        std::lock_guard lock(showLock_);
        // display_ starts as the old image, so the first paint shows the 0% state.
        CopyBlock(display_.Pixels, 0, 0, w, h, oldImage_->Pixels, 0, 0);
    }
    playPercent_ = reverse_ ? 100 : 0;
    update();
    // OnStart receives the new and old bitmaps before any frame is rendered from them.
    DoStart(*newImage_, *oldImage_);
}

void TCustomTransitionPlayer::RunShow()
{
    // Resetting lastTick_ keeps idle time before the show out of the first exactTiming step.
    lastTick_ = NowMs();
    if (threaded_) {
        StartTicker();
        return;
    }
    // Stepping on this thread, handling events between the steps. Any of them
    // may stop the show, start another or destroy the player.
    QPointer<TCustomTransitionPlayer> alive(this);
    // The captured serial tells a restarted show apart from this one after nested event handling.
    const uint64_t serial = serial_;
    auto current = [&] { return alive && isPlaying_ && serial_ == serial; };
    for (;;) {
        const bool more = StepOnce();
        if (!alive)
            return;
        if (!more || manual_ || stopping_ || !current())
            break;
        const int delay = delay_;
        QElapsedTimer waited;
        waited.start();
        // The wake-up is re-armed for what is left of the delay: a timer may
        // fire a little early, and waiting for more events after it would
        // wait for good.
        QTimer wake;
        wake.setSingleShot(true);
        wake.setTimerType(Qt::PreciseTimer);
        for (;;) {
            const qint64 left = delay - waited.elapsed();
            if (left > 0)
                wake.start(int(left));
            // While time remains, the loop blocks until an event arrives (at the latest the wake
            // timer). Once the delay has passed, pending events are handled without blocking.
            QCoreApplication::processEvents(left > 0 ? QEventLoop::WaitForMoreEvents : QEventLoop::AllEvents);
            if (!alive || waited.elapsed() >= delay || !current() || manual_ || stopping_)
                break;
        }
        if (!alive)
            return;
        if (!current() || manual_ || stopping_)
            break;
    }
    // The show ends here only if it is still this one and either ran out by itself or is being
    // stopped. In manual mode it stays open for SetPlayPercent.
    if (alive && current() && (stopping_ || !manual_))
        FinishShow();
}

bool TCustomTransitionPlayer::StepOnce()
{
    const int64_t now = NowMs();
    int step = step_;
    const int delay = delay_;
    // A late step moves further; without a delay there is nothing to scale by.
    if (exactTiming_ && delay > 0)
        step = MulDiv(step, int(std::min<int64_t>(now - lastTick_, INT32_MAX)), delay);
    lastTick_ = now;
    const int percent = playPercent_;
    int target;
    // Forward from 97 with step 5 the target stops at 100, not 102; reverse stops at 0 the same
    // way.
    if (!reverse_)
        target = percent < 100 - step ? percent + step : 100;
    else
        target = step < percent ? percent - step : 0;
    // more is false once the target reaches the end for the direction, which ends the stepping
    // loops.
    const bool more = reverse_ ? target != 0 : target != 100;
    // Nothing of the player is touched after this: a progress handler may
    // have destroyed it.
    SetPlayPercent(target);
    return more;
}

void TCustomTransitionPlayer::SetPlayPercent(int value)
{
    value = std::clamp(value, 0, 100);
    // An unchanged value causes no re-render and no progress report.
    if (!isPlaying_ || value == playPercent_)
        return;
    playPercent_ = value;
    RenderShowFrame();
    // In this case the call runs on the ticker thread, and widget updates and handlers must run on
    // the GUI thread.
    if (threaded_ && !manual_) {
        // Shown and reported on the GUI thread, unless the show has ended by then.
        PostNotice({NoticeKind::Progress, serial_, {}});
        return;
    }
    update(displayRect_);
    DoProgress();
}

void TCustomTransitionPlayer::RenderShowFrame()
{
    std::lock_guard lock(showLock_);
    // After FinishShow frees the bitmaps there is nothing to render.
    if (!newImage_ || !oldImage_)
        return;
    const int w = pictureRect_.width();
    const int h = pictureRect_.height();
    // Each frame is rebuilt from the old image, so effects only draw the new picture's share for
    // the current percentage.
    CopyBlock(display_.Pixels, 0, 0, w, h, oldImage_->Pixels, 0, 0);
    if (OnBeforeNewFrame)
        OnBeforeNewFrame(this, *newImage_, display_);
    const int percent = playPercent_;
    const int style = style_;
    // 100% is the new picture whole, 0% leaves the old image, and style 0 hands drawing to
    // OnCustomDraw.
    if (percent == 100) {
        CopyBlock(display_.Pixels, 0, 0, w, h, newImage_->Pixels, 0, 0);
    } else if (percent > 0) {
        if (style == 0) {
            DoCustomDraw(*newImage_, display_);
        } else if (TTransitionProc proc = EffectProc(style)) {
            int x = 0, y = 0;
            ProgressExtents(w, h, percent, x, y);
            proc(display_, *newImage_, w, h, x, y, percent);
        }
    }
    if (OnAfterNewFrame)
        OnAfterNewFrame(this, *newImage_, display_);
}

void TCustomTransitionPlayer::FinishShow()
{
    // FinishShow joins the ticker thread in StopTicker, which cannot be done from that thread, so
    // the request is reposted to the GUI thread.
    if (OnTickerThread()) {
        PostNotice({NoticeKind::Finish, 0, {}});
        return;
    }
    if (!isPlaying_)
        return;
    StopTicker();
    isPlaying_ = false;
    ++serial_; // late notices of this show are dropped
    {
        std::lock_guard lock(showLock_);
        // The bitmaps are freed under the lock, so RenderShowFrame sees them as absent rather than
        // half-freed.
        newImage_.reset();
        oldImage_.reset();
    }
    if (destroying_)
        return;
    QPointer<TCustomTransitionPlayer> alive(this); // a handler may destroy the player
    // OnComplete fires only for a show that ran to its end; a stopped show gets OnStop alone.
    if (!stopping_)
        DoComplete();
    if (alive)
        DoStop();
}

void TCustomTransitionPlayer::StopShow()
{
    if (OnTickerThread()) {
        // A handler on the ticker thread asks: the GUI thread does it.
        PostNotice({NoticeKind::Stop, 0, {}});
        return;
    }
    // stopping_ keeps an OnStop handler that calls StopShow again from re-entering.
    if (!isPlaying_ || stopping_)
        return;
    stopping_ = true;
    QPointer<TCustomTransitionPlayer> alive(this); // OnStop may destroy the player
    try {
        StopTicker();
        FinishShow();
    } catch (...) {
        // stopping_ is touched only if the player still exists.
        if (alive)
            stopping_ = false;
        throw;
    }
    if (alive)
        stopping_ = false;
}

void TCustomTransitionPlayer::ClearShow()
{
    // A playing show keeps its display; ClearShow only acts when idle.
    if (isPlaying_)
        return;
    {
        std::lock_guard lock(showLock_);
        if (display_.Pixels.isNull())
            return;
        display_.Pixels = QImage();
        pictureRect_ = QRect();
        displayRect_ = QRect();
    }
    update();
}

// ---------------------------------------------------------------- the ticker

bool TCustomTransitionPlayer::OnTickerThread() const
{
    // tickerId_ is set by the ticker thread itself and cleared after the join.
    return tickerId_.load() == std::this_thread::get_id();
}

void TCustomTransitionPlayer::StartTicker()
{
    // Only one ticker thread runs at a time.
    if (ticker_.joinable())
        return;
    int delay = delay_;
    if (delay > kMaxPeriodMs)
        delay = kMaxPeriodMs;
    if (delay < kMinPeriodMs)
        delay = kMinPeriodMs; // a show must always advance
    // The clamped period is stored back, so exactTiming scaling uses the period that actually
    // runs.
    delay_ = uint16_t(delay);
    {
        std::lock_guard lock(tickerMutex_);
        // The flag is reset under the mutex, so an earlier stop cannot end the new thread at once.
        tickerStop_ = false;
    }
    ticker_ = std::thread(&TCustomTransitionPlayer::TickerLoop, this, serial_.load(), delay);
}

void TCustomTransitionPlayer::StopTicker()
{
    if (!ticker_.joinable())
        return;
    {
        std::lock_guard lock(tickerMutex_);
        // The flag is set under the mutex before notifying, so the wait's predicate cannot miss
        // it.
        tickerStop_ = true;
    }
    tickerWake_.notify_all();
    ticker_.join(); // a frame being rendered finishes first
    // After the join no thread matches, so OnTickerThread is false from here on.
    tickerId_ = std::thread::id();
}

void TCustomTransitionPlayer::TickerLoop(uint64_t serial, int periodMs)
{
    using clock = std::chrono::steady_clock;
    tickerId_ = std::this_thread::get_id();
    const auto period = std::chrono::milliseconds(periodMs);
    auto next = clock::now() + period;
    std::unique_lock lock(tickerMutex_);
    // wait_until returns true only when stopped; a timeout returns false and runs a step.
    while (!tickerWake_.wait_until(lock, next, [this] { return tickerStop_; })) {
        // The mutex is released during the step so StopTicker can set the flag; its join then
        // waits for the step to finish.
        lock.unlock();
        bool more = true;
        try {
            more = StepOnce();
        } catch (const std::exception &e) {
            // Reported on the GUI thread, where the show is stopped too.
            PostNotice({NoticeKind::Failed, serial, e.what()});
            // The thread ends on its own here; it stays joinable until StopTicker joins it.
            return;
        }
        if (!more) {
            PostNotice({NoticeKind::Done, serial, {}});
            return;
        }
        lock.lock();
        next += period;
        const auto now = clock::now();
        // With a 20 ms period and a 50 ms step, next falls behind and is moved to now, so one step
        // follows at once instead of several.
        if (next < now)
            next = now; // late ticks are not made up in a burst
    }
}

void TCustomTransitionPlayer::PostNotice(Notice notice)
{
    // Queued to the GUI thread; posted calls keep their order. With the player
    // as the context, calls still queued when it is destroyed are dropped.
    QMetaObject::invokeMethod(
        this, [this, notice = std::move(notice)] { DeliverNotice(notice); }, Qt::QueuedConnection);
}

void TCustomTransitionPlayer::DeliverNotice(const Notice &notice)
{
    // Any handler may stop the show, start another, handle events (and so
    // notices) itself or destroy the player: nothing of the player is
    // touched after one.
    switch (notice.kind) {
    case NoticeKind::Progress:
        if (notice.serial == serial_ && isPlaying_) {
            update(displayRect_);
            DoProgress();
        }
        break;
    case NoticeKind::Done:
        if (notice.serial == serial_)
            FinishShow();
        break;
    case NoticeKind::Failed: {
        // The message is copied before StopShow, whose handlers may destroy the player.
        const std::string message = notice.message;
        if (notice.serial == serial_)
            StopShow();
        // The exception is raised inside the queued call on the GUI thread.
        throw std::runtime_error(message);
    }
    case NoticeKind::Stop:
        // Stop and Finish carry no serial; StopShow and FinishShow check isPlaying_ themselves.
        StopShow();
        break;
    case NoticeKind::Finish:
        FinishShow();
        break;
    }
}

// ---------------------------------------------------------------- layout and painting

void TCustomTransitionPlayer::FitPictureRect()
{
    std::lock_guard lock(showLock_);
    // cw and ch are the area inside the frame.
    const int cw = width() - 2 * frameWidth_;
    const int ch = height() - 2 * frameWidth_;
    int a = pictureRect_.width();
    int b = pictureRect_.height();
    // Aspect ratio is kept only when stretching or when the picture exceeds the area. A 400x200
    // picture in a 200x200 area gives 200/200 > 200/400, so the height becomes 200*200/400 = 100
    // and the width 200.
    if (proportional_ && a > 0 && b > 0 && (stretch_ || cw < a || ch < b)) {
        if (double(ch) / b > double(cw) / a) {
            b = MulDiv(b, cw, a);
            a = cw;
        } else {
            a = MulDiv(a, ch, b);
            b = ch;
        }
    } else if (stretch_) {
        a = cw;
        b = ch;
    }
    QRect r(0, 0, a, b);
    // Centering splits the spare room: a 100-wide picture in a 200-wide area with frame 3 starts
    // at x = 53.
    if (center_)
        r.translate(frameWidth_ + (cw - a) / 2, frameWidth_ + (ch - b) / 2);
    else
        r.translate(frameWidth_, frameWidth_);
    displayRect_ = r;
    // The background behind the picture changes with displayRect_, so a show started from it
    // repaints its old image.
    if (fromBackground_ && oldImage_)
        RefreshOldImage();
}

void TCustomTransitionPlayer::RefreshOldImage()
{
    std::lock_guard lock(showLock_);
    if (!oldImage_)
        return;
    // The background is painted in widget coordinates shifted to displayRect_, then scaled into
    // the picture-sized old image. The old image thus matches what would show behind the displayed
    // picture.
    if (displayRect_.width() > 0 && displayRect_.height() > 0) {
        QImage behind(displayRect_.size(), QImage::Format_RGB32);
        {
            QPainter painter(&behind);
            painter.translate(-displayRect_.left(), -displayRect_.top());
            PaintBackground(painter, rect());
        }
        StretchBlock(oldImage_->Pixels, 0, 0, pictureRect_.width(), pictureRect_.height(), behind, 0, 0,
                     behind.width(), behind.height());
    } else {
        oldImage_->Pixels.fill(color_);
    }
    // A manual show redraws its current frame over the new old image; automatic play does so at
    // its next step.
    if (isPlaying_ && manual_ && !stopping_)
        RenderShowFrame();
}

void TCustomTransitionPlayer::PaintBackground(QPainter &painter, const QRect &rect)
{
    // Without a usable background picture, the area is filled with color_.
    const TBackgroundMode mode = bgPicture_.isNull() || bgPicture_.width() == 0 ? bmNone : bgMode_;
    switch (mode) {
    case bmTiled:
        TileDraw(painter, rect, bgPicture_);
        break;
    case bmStretched:
        painter.drawImage(rect, bgPicture_);
        break;
    case bmCentered:
        painter.fillRect(rect, color_);
        painter.drawImage(rect.left() + (rect.width() - bgPicture_.width()) / 2,
                          rect.top() + (rect.height() - bgPicture_.height()) / 2, bgPicture_);
        break;
    case bmNone:
        painter.fillRect(rect, color_);
        break;
    }
}

void TCustomTransitionPlayer::TileDraw(QPainter &painter, const QRect &rect, const QImage &graphic)
{
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    // QRect right and bottom are inclusive, hence <=. Tiles start at the rect's top-left, and the
    // clip trims those that run past it.
    for (int y = rect.top(); y <= rect.bottom(); y += graphic.height())
        for (int x = rect.left(); x <= rect.right(); x += graphic.width())
            painter.drawImage(x, y, graphic);
    painter.restore();
}

void TCustomTransitionPlayer::PaintDisplay(QPainter &painter)
{
    std::lock_guard lock(showLock_);
    // The background first, then the frame and the picture over it.
    PaintBackground(painter, rect());
    if (display_.Pixels.isNull())
        return;
    // around is the display rectangle grown by the frame width; the four strips are drawn inside
    // it.
    const QRect around = displayRect_.adjusted(-frameWidth_, -frameWidth_, frameWidth_, frameWidth_);
    if (frameWidth_ > 0) {
        painter.fillRect(QRect(around.left(), around.top(), around.width(), frameWidth_), frameColor_);
        painter.fillRect(QRect(around.left(), around.bottom() + 1 - frameWidth_, around.width(), frameWidth_),
                         frameColor_);
        painter.fillRect(QRect(around.left(), around.top(), frameWidth_, around.height()), frameColor_);
        painter.fillRect(QRect(around.right() + 1 - frameWidth_, around.top(), frameWidth_, around.height()),
                         frameColor_);
    }
    // Whole pixels, no smoothing.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The pictureRect_ part of display_ is scaled onto displayRect_.
    painter.drawImage(displayRect_, display_.Pixels, pictureRect_);
}

void TCustomTransitionPlayer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    PaintDisplay(painter);
}

void TCustomTransitionPlayer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FitPictureRect();
    if (!display_.Pixels.isNull())
        update();
}

void TCustomTransitionPlayer::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TCustomTransitionPlayer::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (OnMouseLeave)
        OnMouseLeave(this);
}

QImage TCustomTransitionPlayer::CaptureShowFrame()
{
    // The size is kept at least 1x1. PaintDisplay draws in widget coordinates, so the capture
    // holds the widget's top-left area at the picture's size.
    QImage frame(std::max(picture_.width(), 1), std::max(picture_.height(), 1), QImage::Format_RGB32);
    QPainter painter(&frame);
    PaintDisplay(painter);
    return frame;
}

QImage TCustomTransitionPlayer::DisplayImage()
{
    std::lock_guard lock(showLock_);
    // copy() gives the caller pixels detached from the frames the show keeps rendering.
    return display_.Pixels.copy();
}

// ---------------------------------------------------------------- events

void TCustomTransitionPlayer::DoChange()
{
    if (OnChange)
        OnChange(this);
}

void TCustomTransitionPlayer::DoProgress()
{
    if (OnProgress)
        OnProgress(this);
}

void TCustomTransitionPlayer::DoCustomDraw(TWorkBitmap &picture, TWorkBitmap &screen)
{
    if (OnCustomDraw)
        OnCustomDraw(this, picture, screen);
}

void TCustomTransitionPlayer::DoComplete()
{
    if (OnComplete)
        OnComplete(this);
}

void TCustomTransitionPlayer::DoStart(TWorkBitmap &picture, TWorkBitmap &screen)
{
    if (OnStart)
        OnStart(this, picture, screen);
}

void TCustomTransitionPlayer::DoStop()
{
    if (OnStop)
        OnStop(this);
}
