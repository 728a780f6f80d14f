#pragma once

#include "platform/FilePreview.h"

#include <QImage>
#include <QString>

#include <memory>

class QLabel;
class TGIFPicture;

// The picture dialogs' preview: the file under the cursor fitted into the
// pane, with its size in pixels below. A GIF of several frames animates.
class PicturePreviewPane final : public FilePreviewPane {
    Q_OBJECT
public:
    explicit PicturePreviewPane(QWidget *parent = nullptr);
    ~PicturePreviewPane() override;

    void showFile(const QString &path) override;

    // What the pane shows now, and the size line ("640 × 480 像素").
    const QImage &shownImage() const { return surface_; }
    QString sizeText() const;
    // The animation on show; null for other pictures.
    TGIFPicture *animation() const { return gif_.get(); }

    // The largest picture the pane shows unscaled.
    static QSize PictureBox();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void clear();
    // Shows a GIF file whose logical screen is `size`; false when it cannot.
    bool showGif(const QString &path, const QSize &size);
    void redrawAnimation();

    QLabel *size_;
    QImage surface_;
    std::unique_ptr<TGIFPicture> gif_;
};
