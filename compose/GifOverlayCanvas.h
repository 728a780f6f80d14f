#pragma once

#include "compose/GifScreenFrames.h"
#include "compose/PartialStretch.h"
#include "compose/ScreenPixels.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

// An animated GIF mask or watermark as it is drawn: each frame composed on
// the GIF's screen as the picture reader composes it, then stretched to the
// drawn size as StretchBitmap stretches it, pixel for pixel. The drawn
// picture is kept from frame to frame, and of each frame only the drawn
// pixels that read the part of the screen it changed (its rectangle, and
// the one the frame before it gave back) are made again, so a frame costs
// what that part and its drawn rows hold, not the screen. Memory follows
// the drawn size and the frames' rectangles: a screen far larger than the
// drawn picture keeps only the tiles frames have drawn on.
class TGifOverlayCanvas {
public:
    // The drawn size for a screen: the mask's frame size, the watermark's
    // scaled size.
    using DrawnSize = std::function<QSize(QSize screen)>;

    // The canvas of `path` when it is a GIF of `frameCount` frames that
    // TGifScreenFrames takes; nullptr otherwise.
    static std::unique_ptr<TGifOverlayCanvas> Open(const QString &path, int frameCount, const DrawnSize &drawnSize);

    // Shows frame `index`: 0, or the frame after the last one shown. False
    // when the frame cannot be shown exactly (its data is damaged); the
    // canvas is of no further use then.
    bool Show(int index);
    // The drawn picture, 24-bit; null when the drawn size is empty. Kept in
    // place: a copy held while the next frame is shown makes that frame copy
    // the whole picture.
    const QImage &Drawn() const;

    // Bytes of the drawn picture.
    int64_t DrawnBytes() const;
    // How much of the screen a frame's rectangle covers, on average (0..1).
    double MeanFrameShare() const { return frames_->MeanFrameShare(); }
    // Bytes of screen pixels kept (tests bound it).
    int64_t HeldScreenBytes() const { return pixels_.HeldBytes(); }

private:
    TGifOverlayCanvas(std::unique_ptr<TGifScreenFrames> frames, QSize drawn);

    std::unique_ptr<TGifScreenFrames> frames_;
    TPartialStretch stretch_;
    TScreenPixels pixels_;
    QImage drawn_; // when the drawn size differs from the screen
};
