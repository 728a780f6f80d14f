#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QPoint>

// The zoomable preview: shows one bitmap at a zoom in percent, centred when it
// is smaller than the view, with scroll bars when it is larger. Dragging with
// the left mouse button scrolls. Shrunk views are resampled with the triangle
// filter; enlarged ones are drawn with smooth (bilinear) filtering.
class ImageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ImageView(QWidget *parent = nullptr);

    void setBitmap(const QImage &bitmap);
    const QImage &bitmap() const { return bitmap_; }

    // Zoom in percent (100 = actual size). Values not above 0 are ignored.
    double zoom() const { return zoom_; }
    void setZoom(double percent);

    // Zooms so the whole picture, its height or its width fills the view.
    // After fit() the picture is fitted again whenever the view's size changes,
    // until another zoom is chosen.
    void fit();
    void fitHeight();
    void fitWidth();

    // The zoom that fit() would choose for the current view (100 without a picture).
    double fitZoom() const;

signals:
    // The zoom grew or shrank.
    void zoomIn();
    void zoomOut();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QSize zoomedSize() const;
    QSize viewSize() const;
    void updateScrollBars();
    void applyZoom(double percent);

    QImage bitmap_;
    QImage shrunk_; // the bitmap resampled for a zoom below 100
    double zoom_ = 100;
    bool fitted_ = false; // the zoom follows the view's size
    bool dragging_ = false;
    QPoint dragStart_;
    QPoint scrollStart_;
};
