#pragma once

#include "compose/GifOverlayCanvas.h"

#include <QImage>
#include <QString>

#include <memory>
#include <vector>

class TAnimatedOverlay;

// The frames of an animated mask or picture watermark, one per output frame,
// in order and round again after the last: frame k as LoadPictureFrameGdip
// reads it, stretched to the drawn size as StretchBitmap stretches it. A GIF
// its canvas takes is drawn there, at a cost that follows each frame's own
// rectangle; when its frames cover much of the screen and all its drawn
// frames fit in TAnimatedOverlay's limit they are kept from the first round,
// and the rounds after it cost nothing. Any
// other file, and a GIF from the first frame its canvas cannot show, is read
// whole, frame by frame (TAnimatedOverlay).
class TOverlayFrames {
public:
    TOverlayFrames(QString path, int frameCount, TGifOverlayCanvas::DrawnSize drawnSize);
    ~TOverlayFrames();
    TOverlayFrames(const TOverlayFrames &) = delete;
    TOverlayFrames &operator=(const TOverlayFrames &) = delete;

    // The next frame: 0, 1, …, frameCount − 1, 0, … Raises what reading the
    // file whole raises. What it answers stays the frame only until the
    // next call, and a copy kept past it makes that call copy the picture.
    const QImage &Next();
    // The frames come from a GIF canvas (so far): drawn on it, or kept from it.
    bool OnCanvas() const { return canvas_ != nullptr || int(kept_.size()) == frameCount_; }

private:
    void readWhole(int from);

    QString path_;
    int frameCount_;
    TGifOverlayCanvas::DrawnSize drawnSize_;
    bool opened_ = false;
    int next_ = 0;
    std::unique_ptr<TGifOverlayCanvas> canvas_;
    bool keeping_ = false;
    std::vector<QImage> kept_; // the canvas's frames 0, 1, … while keeping
    std::unique_ptr<TAnimatedOverlay> whole_;
};
