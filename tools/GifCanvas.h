#pragma once

#include "tools/GifFrames.h"

#include <QImage>
#include <QRect>

// The pictures of an animated GIF as a viewer shows them, one after another:
// every frame is drawn at its place on a canvas the size of the logical
// screen, through its transparency, after the previous frame was disposed of
// as it asks. Parts of a frame beyond the screen are cut off. The canvas
// starts out in the background colour, which is also what disposal 2 leaves.
class TGifCanvas {
public:
    explicit TGifCanvas(QSize screen, QRgb background = qRgb(0, 0, 0));

    // Draws a frame (its picture in Format_ARGB32, alpha 0 where it is
    // transparent) and returns the canvas (Format_BGR888).
    const QImage &Draw(const TGifFrameInfo &info, const QImage &picture);
    const QImage &Canvas() const { return canvas_; }

private:
    void disposePrevious();
    void fill(const QRect &area);

    QImage canvas_;
    QRgb background_;
    QRect previousArea_;   // the previous frame's bounds within the screen
    int previousDisposal_ = 0;
    QImage savedArea_;     // the canvas under the previous frame, for disposal 3
};
