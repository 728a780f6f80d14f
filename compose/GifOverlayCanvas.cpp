/*
 * Composes each GIF frame on a screen buffer through TGifScreenFrames, then brings the drawn
 * picture up to date by one of the three TPartialStretch roads, touching only the drawn pixels
 * that the changed screen rectangle reaches. Open reads the frames first and only then asks the
 * caller for the drawn size, because that size depends on the screen. Show must be called with 0
 * first and then with consecutive indices. Drawn hands out either the screen image itself (Same
 * road) or the separate drawn_ picture.
 */
#include "compose/GifOverlayCanvas.h"

#include "platform/Error.h"

#include <QColor>

std::unique_ptr<TGifOverlayCanvas> TGifOverlayCanvas::Open(const QString &path, int frameCount,
                                                           const DrawnSize &drawnSize)
{
    std::unique_ptr<TGifScreenFrames> frames = TGifScreenFrames::Open(path, frameCount);
    if (!frames)
        return nullptr;
    const QSize drawn = drawnSize(frames->Screen());
    return std::unique_ptr<TGifOverlayCanvas>(new TGifOverlayCanvas(std::move(frames), drawn));
}

TGifOverlayCanvas::TGifOverlayCanvas(std::unique_ptr<TGifScreenFrames> frames, QSize drawn)
    : frames_(std::move(frames)), stretch_(frames_->Screen(), drawn),
      // The painter and the same size need the screen as one picture; the
      // averaged road reads it a window at a time.
      pixels_(frames_->Screen(), !drawn.isEmpty() && stretch_.road() != TPartialStretch::Road::Averaged,
              frames_->StartColor())
{
    // On the Same road the screen pixels already are the drawn picture, so drawn_ is allocated
    // only when stretching.
    if (!drawn.isEmpty() && stretch_.road() != TPartialStretch::Road::Same) {
        drawn_ = QImage(drawn, QImage::Format_BGR888);
        if (drawn_.isNull())
            throw QxError(
                QStringLiteral("内存不足，无法建立%1x%2的图像").arg(drawn.width()).arg(drawn.height()));
    }
}

bool TGifOverlayCanvas::Show(int index)
{
    const QSize drawn = stretch_.DrawnSize();
    if (drawn.isEmpty())
        return true; // nothing is drawn, whatever the frame holds
    QRect changed;
    if (!frames_->Show(index, pixels_, changed))
        return false;
    switch (stretch_.road()) {
    case TPartialStretch::Road::Same:
        break;
    case TPartialStretch::Road::Averaged: {
        // Averages of one colour are that colour: the empty screen needs no
        // averaging.
        if (index == 0)
            drawn_.fill(QColor::fromRgb(frames_->StartColor()));
        const QRect part = stretch_.DrawnRect(changed);
        if (!part.isEmpty())
            stretch_.AverageInto(drawn_, part, pixels_.Copy(stretch_.SourceRect(part)));
        break;
    }
    case TPartialStretch::Road::Bilinear: {
        // Frame 0 redraws every row because drawn_ starts with uninitialised data; a 200x100 drawn
        // size gives rows 0..99.
        const QRect rows = index == 0 ? QRect(QPoint(0, 0), drawn) : stretch_.DrawnRect(changed);
        if (!rows.isEmpty())
            stretch_.DrawRowsInto(drawn_, rows.top(), rows.bottom(), pixels_.Image());
        break;
    }
    }
    return true;
}

const QImage &TGifOverlayCanvas::Drawn() const
{
    static const QImage none;
    if (stretch_.DrawnSize().isEmpty())
        return none;
    return stretch_.road() == TPartialStretch::Road::Same ? pixels_.Image() : drawn_;
}

int64_t TGifOverlayCanvas::DrawnBytes() const
{
    const QSize drawn = stretch_.DrawnSize();
    // Format_BGR888 holds 3 bytes per pixel, so 640x480 gives 921600.
    return drawn.isEmpty() ? 0 : int64_t(drawn.width()) * drawn.height() * 3;
}
