#include "app/PicturePreviewPane.h"

#include "app/ThumbnailCache.h"
#include "compose/GifFrame.h"
#include "compose/Pictures.h"
#include "gif/GifPainter.h"
#include "gif/GifPicture.h"
#include "platform/PictureReader.h"
#include "platform/RegularFile.h"

#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <exception>

namespace {
QString sizeLine(const QSize &size)
{
    return QStringLiteral("%1 × %2 像素").arg(size.width()).arg(size.height());
}
} // namespace

QSize PicturePreviewPane::PictureBox() { return QSize(200, 200); }

PicturePreviewPane::PicturePreviewPane(QWidget *parent) : FilePreviewPane(parent)
{
    setFixedWidth(PictureBox().width() + 16);
    setMinimumHeight(PictureBox().height() + 40);
    size_ = new QLabel(this);
    size_->setObjectName(QStringLiteral("PreviewSize"));
    size_->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    // The picture is painted into the space above its size line.
    layout->addSpacing(PictureBox().height() + 4);
    layout->addWidget(size_);
    layout->addStretch(1);
}

PicturePreviewPane::~PicturePreviewPane() = default;

QString PicturePreviewPane::sizeText() const { return size_->text(); }

void PicturePreviewPane::clear()
{
    // The animation's painters stop and go before the picture does.
    gif_.reset();
    surface_ = QImage();
    size_->clear();
}

void PicturePreviewPane::showFile(const QString &path)
{
    clear();
    if (path.isEmpty() || !IsRegularFile(path)) {
        update();
        return;
    }
    const QSize screen = GifFileScreen(path);
    if (!(screen.isValid() && showGif(path, screen))) {
        const QSize size = GetPictureSize(path);
        if (!size.isEmpty()) {
            surface_ = DecodeThumbnail(path, PictureBox());
            size_->setText(sizeLine(size));
        }
    }
    update();
}

bool PicturePreviewPane::showGif(const QString &path, const QSize &size)
{
    if (size.isEmpty())
        return false; // the other readers may still know it
    // An animation is composed at the size of its logical screen, which a
    // file of a few bytes can set to 65535 × 65535: such a screen is only
    // named. Frames are read cut to the screen, so what is decoded follows
    // what can be seen, however large the frames declare themselves.
    if (qint64(size.width()) * size.height() > MaxPicturePixels) {
        size_->setText(sizeLine(size));
        return true;
    }
    auto gif = std::make_unique<TGIFPicture>();
    gif->CutFramesToScreen = true;
    try {
        gif->LoadFromFile(path);
    } catch (const std::exception &) {
        return false; // the other readers may still know it
    }
    if (gif->GetEmpty())
        return false;
    const QSize shown = size.width() <= PictureBox().width() && size.height() <= PictureBox().height()
                            ? size
                            : size.scaled(PictureBox(), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    surface_ = QImage(shown, QImage::Format_RGB32);
    surface_.fill(palette().color(QPalette::Window));
    size_->setText(sizeLine(size));
    gif_ = std::move(gif);
    // Each frame the painter puts on the composed bitmap changes the picture.
    gif_->OnChange = [this](const void *) { redrawAnimation(); };
    try {
        gif_->Draw(surface_, surface_.rect());
    } catch (const std::exception &) {
        clear();
        return false;
    }
    return true;
}

void PicturePreviewPane::redrawAnimation()
{
    if (!gif_)
        return;
    gif_->Draw(surface_, surface_.rect());
    update();
}

void PicturePreviewPane::paintEvent(QPaintEvent *)
{
    if (surface_.isNull())
        return;
    QPainter painter(this);
    const QRect area(QPoint(8, 8), PictureBox());
    QRect placed(QPoint(), surface_.size());
    placed.moveCenter(area.center());
    painter.drawImage(placed.topLeft(), surface_);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(placed.adjusted(-1, -1, 0, 0));
}
