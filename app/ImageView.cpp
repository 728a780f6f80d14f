/*
 * Holds one source bitmap and a zoom percentage; zoomedSize derives the drawn size from them, and
 * updateScrollBars sets the bar ranges from that size. Every zoom change goes through applyZoom,
 * which keeps the point at the view's centre in place and reports whether the zoom grew or shrank.
 * fitted_ records that fit() was the last zoom chosen, so resizeEvent fits again; the other zoom
 * choices clear it. paintEvent centres or scrolls the picture and draws it as it is, through a
 * cached resample, or with smooth scaling. A left drag pans by moving the scroll bars.
 */
#include "app/ImageView.h"

#include "platform/ImageResample.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

ImageView::ImageView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::StyledPanel);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::OpenHandCursor);
}

void ImageView::setBitmap(const QImage &bitmap)
{
    bitmap_ = bitmap;
    // The cached resample belongs to the old bitmap; the zoom is kept, so the new bitmap is shown
    // at the same zoom.
    shrunk_ = QImage();
    updateScrollBars();
    viewport()->update();
}

QSize ImageView::zoomedSize() const
{
    if (bitmap_.isNull())
        return {};
    // Each side is at least 1 pixel: 3 pixels at 10% rounds to 0 and becomes 1.
    const auto scaled = [this](int side) { return std::max(1, int(std::lround(side * zoom_ / 100.0))); };
    return QSize(scaled(bitmap_.width()), scaled(bitmap_.height()));
}

QSize ImageView::viewSize() const
{
    // The area the picture may use when no scroll bar is needed.
    return maximumViewportSize().expandedTo(QSize(1, 1));
}

void ImageView::setZoom(double percent)
{
    // Written as a negated test so that NaN is rejected as well.
    if (!(percent > 0))
        return;
    fitted_ = false;
    applyZoom(percent);
}

void ImageView::applyZoom(double percent)
{
    const double old = zoom_;
    // Keep the point at the centre of the view where it is.
    const QSize before = zoomedSize();
    // The fraction of the picture at the view's centre: scroll 100, viewport 200 and width 800
    // give (100 + 100) / 800 = 0.25; at width 1600 the new value is 0.25 × 1600 − 100 = 300.
    // Without a picture the centre is taken as 0.5.
    const double cx = before.isEmpty() ? 0.5
                                       : (horizontalScrollBar()->value() + viewport()->width() / 2.0) /
                                             before.width();
    const double cy = before.isEmpty() ? 0.5
                                       : (verticalScrollBar()->value() + viewport()->height() / 2.0) /
                                             before.height();
    zoom_ = percent;
    shrunk_ = QImage();
    // The ranges must be set before the values below, or setValue would clamp them to the old
    // range.
    updateScrollBars();
    const QSize after = zoomedSize();
    horizontalScrollBar()->setValue(int(cx * after.width() - viewport()->width() / 2.0));
    verticalScrollBar()->setValue(int(cy * after.height() - viewport()->height() / 2.0));
    viewport()->update();
    // An unchanged zoom emits neither signal.
    if (zoom_ > old)
        emit zoomIn();
    else if (zoom_ < old)
        emit zoomOut();
}

double ImageView::fitZoom() const
{
    if (bitmap_.isNull())
        return 100;
    const QSize view = viewSize();
    // The smaller ratio makes both sides fit: a 400×300 view and an 800×400 bitmap give min(0.5,
    // 0.75), which is 50%.
    return std::min(double(view.width()) / bitmap_.width(), double(view.height()) / bitmap_.height()) * 100.0;
}

void ImageView::fit()
{
    fitted_ = true;
    if (!bitmap_.isNull())
        applyZoom(fitZoom());
}

void ImageView::fitHeight()
{
    fitted_ = false;
    if (!bitmap_.isNull())
        applyZoom(double(viewSize().height()) / bitmap_.height() * 100.0);
}

void ImageView::fitWidth()
{
    fitted_ = false;
    if (!bitmap_.isNull())
        applyZoom(double(viewSize().width()) / bitmap_.width() * 100.0);
}

void ImageView::updateScrollBars()
{
    const QSize zoomed = zoomedSize();
    // A picture that fits the view without scroll bars needs none, whatever
    // bars are shown at the moment.
    const QSize whole = maximumViewportSize();
    const bool fits = zoomed.width() <= whole.width() && zoomed.height() <= whole.height();
    // When the picture does not fit, the current viewport, already reduced by any shown bars, sets
    // the ranges.
    const QSize view = fits ? whole : viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, zoomed.width() - view.width()));
    verticalScrollBar()->setRange(0, std::max(0, zoomed.height() - view.height()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setPageStep(view.height());
}

void ImageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A fitted picture stays fitted (a progress bar shown below the view
    // must not give it scroll bars).
    if (fitted_ && !bitmap_.isNull() && fitZoom() != zoom_)
        applyZoom(fitZoom());
    else
        updateScrollBars();
}

void ImageView::paintEvent(QPaintEvent *)
{
    if (bitmap_.isNull())
        return;
    QPainter painter(viewport());
    const QSize zoomed = zoomedSize();
    const QSize view = viewport()->size();
    // A smaller picture is offset by half the spare width; a larger one is shifted left by the
    // scroll value.
    const int left = zoomed.width() < view.width() ? (view.width() - zoomed.width()) / 2
                                                   : -horizontalScrollBar()->value();
    const int top = zoomed.height() < view.height() ? (view.height() - zoomed.height()) / 2
                                                    : -verticalScrollBar()->value();
    // At 100% the bitmap is drawn unscaled.
    if (zoomed == bitmap_.size()) {
        painter.drawImage(left, top, bitmap_);
    } else if (zoomed.width() < bitmap_.width()) {
        // A shrunk view is resampled once per zoom; it is smaller than the bitmap.
        if (shrunk_.size() != zoomed)
            shrunk_ = ResampleTriangle(bitmap_.convertToFormat(QImage::Format_BGR888), zoomed.width(),
                                       zoomed.height());
        painter.drawImage(left, top, shrunk_);
    } else {
        // Enlarged: only the visible part is scaled, while painting.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(QPoint(left, top), zoomed), bitmap_);
    }
}

void ImageView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        dragging_ = true;
        // Movement is measured from the press, not from the last move, so panning does not drift.
        dragStart_ = event->position().toPoint();
        scrollStart_ = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
        viewport()->setCursor(Qt::ClosedHandCursor);
        event->accept();
        return;
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void ImageView::mouseMoveEvent(QMouseEvent *event)
{
    if (dragging_) {
        const QPoint moved = event->position().toPoint() - dragStart_;
        // The picture follows the mouse: dragging 30 pixels right lowers the horizontal value by
        // 30, and setValue keeps it inside the range.
        horizontalScrollBar()->setValue(scrollStart_.x() - moved.x());
        verticalScrollBar()->setValue(scrollStart_.y() - moved.y());
        event->accept();
        return;
    }
    QAbstractScrollArea::mouseMoveEvent(event);
}

void ImageView::mouseReleaseEvent(QMouseEvent *event)
{
    // Only releasing the left button ends a drag; other buttons go to the base class.
    if (dragging_ && event->button() == Qt::LeftButton) {
        dragging_ = false;
        viewport()->setCursor(Qt::OpenHandCursor);
        event->accept();
        return;
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}
