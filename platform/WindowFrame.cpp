#include "platform/WindowFrame.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

// How long a placed window waits for its frame (far longer than a window
// manager takes to frame a window it was just asked to show, even on a busy
// machine), and how long it keeps watching once it is framed.
constexpr int FrameWaitMs = 15000;
constexpr int SettleMs = 1500;
constexpr int CheckIntervalMs = 10;
// A window manager may carry out an earlier request after a later one; the
// window is put back this many times at most (it never fights one that keeps
// the window elsewhere on purpose, nor the user for long).
constexpr int MaxCorrections = 3;

// Watches one window after a placement; a newer placement replaces it.
class FramePlacer final : public QObject {
public:
    FramePlacer(QWidget *window, const QPoint &topLeft, const QSize &frameSize)
        : QObject(window), window_(window), topLeft_(topLeft), frameSize_(frameSize), size_(window->size())
    {
        setObjectName(QStringLiteral("qx_framePlacer"));
        apply();
        elapsed_.start();
        timer_.setInterval(CheckIntervalMs);
        connect(&timer_, &QTimer::timeout, this, &FramePlacer::check);
        timer_.start();
    }

    void resize(const QSize &size)
    {
        frameSize_ = QSize();
        size_ = size;
        apply();
    }

private:
    // The size is the one asked for, never the window's own: until the window
    // manager has framed the window, it may still report the size the window
    // was shown with.
    void apply()
    {
        margins_ = WindowFrameMargins(window_);
        const QSize size = frameSize_.isValid()
                               ? QSize(std::max(1, frameSize_.width() - margins_.left() - margins_.right()),
                                       std::max(1, frameSize_.height() - margins_.top() - margins_.bottom()))
                               : size_;
        window_->setGeometry(QRect(topLeft_ + QPoint(margins_.left(), margins_.top()), size));
        placed_ = window_->geometry();
    }

    void check()
    {
        // A window maximised meanwhile (its frame changes too) is the user's.
        if (window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) {
            finish();
            return;
        }
        const QRect geometry = window_->geometry();
        if (WindowFrameMargins(window_) != margins_) {
            apply();
        } else if (geometry != placed_ && !margins_.isNull() && corrections_ < MaxCorrections) {
            ++corrections_;
            apply();
        }
        if (framedAtMs_ < 0 && !margins_.isNull())
            framedAtMs_ = elapsed_.elapsed();
        const qint64 deadline = framedAtMs_ < 0 ? FrameWaitMs : framedAtMs_ + SettleMs;
        if (elapsed_.elapsed() >= deadline)
            finish();
    }

    void finish()
    {
        timer_.stop();
        deleteLater();
    }

    QWidget *window_;
    QPoint topLeft_;
    QSize frameSize_;
    QSize size_;
    QMargins margins_;
    QRect placed_; // the geometry last asked for
    int corrections_ = 0;
    qint64 framedAtMs_ = -1; // since the placement; -1 while not framed
    QTimer timer_;
    QElapsedTimer elapsed_;
};

FramePlacer *placerOf(QWidget *window)
{
    return window->findChild<FramePlacer *>(QStringLiteral("qx_framePlacer"), Qt::FindDirectChildrenOnly);
}

} // namespace

QMargins WindowFrameMargins(const QWidget *window)
{
    const QWindow *handle = window->windowHandle();
    return handle && window->isVisible() ? handle->frameMargins() : QMargins();
}

QRect WindowFrameGeometry(const QWidget *window)
{
    if (!window->isVisible())
        return window->frameGeometry();
    return window->geometry().marginsAdded(WindowFrameMargins(window));
}

void PlaceWindowFrame(QWidget *window, const QPoint &topLeft, const QSize &frameSize)
{
    delete placerOf(window);
    if (!window->isVisible()) {
        // Qt places a window by its frame when it shows it.
        if (frameSize.isValid())
            window->resize(frameSize);
        window->move(topLeft);
        return;
    }
    new FramePlacer(window, topLeft, frameSize);
}

void ResizePlacedWindow(QWidget *window, const QSize &size)
{
    if (FramePlacer *placer = placerOf(window))
        placer->resize(size);
    else
        window->resize(size);
}
