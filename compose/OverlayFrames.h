#pragma once

#include "compose/GifOverlayCanvas.h"

#include <QImage>
#include <QString>

#include <memory>

class TAnimatedOverlay;

// The frames of an animated mask or picture watermark, one per output frame,
// in order and round again after the last: frame k as LoadPictureFrameGdip
// reads it, stretched to the drawn size as StretchBitmap stretches it. A GIF
// its canvas takes is drawn there, at a cost that follows each frame's own
// rectangle; any other file, and a GIF from the first frame its canvas cannot
// show, is read whole, frame by frame (TAnimatedOverlay).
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
    // The frames are drawn on a GIF canvas (so far).
    bool OnCanvas() const { return canvas_ != nullptr; }

private:
    void readWhole(int from);

    QString path_;
    int frameCount_;
    TGifOverlayCanvas::DrawnSize drawnSize_;
    bool opened_ = false;
    int next_ = 0;
    std::unique_ptr<TGifOverlayCanvas> canvas_;
    std::unique_ptr<TAnimatedOverlay> whole_;
};
