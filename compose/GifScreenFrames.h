#pragma once

#include "compose/ScreenPixels.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// The frames of a GIF file as the picture reader (LoadPictureFrameGdip) shows
// them, laid one after another on the file's logical screen: transparent
// pixels white, each frame over what the frames before it and their disposal
// left. Only a frame's own rectangle is decoded and drawn, so a frame costs
// what that rectangle holds, however large the screen.
//
// What the reader does, and this does too:
// - the screen starts in the background colour of the global table, or
//   transparent when the first frame has a transparent colour;
// - a frame without a control block keeps the transparent colour of the one
//   before it, but not its disposal; of several control blocks the last counts;
// - disposal 2 fills the frame's rectangle, its corners moved onto the
//   screen, with the background colour of the frame's own table (white
//   past its colours; the screen's top-left pixel when the file has no
//   global table), or transparent when the frame has a transparent colour;
//   disposal 3 puts back what the rectangle held before the frame; other
//   values keep it;
// - an index past the table's colours is white; what lies off the screen is
//   left out;
// - the rows of an interlaced frame reaching past the bottom of the screen
//   are laid as if the frame ended there (the rows the data sends first fill
//   the visible rows in interlaced order, the rest are dropped).
// Files where the reader is not that plain (a first frame that needs a
// background from a table of its own, or covers the screen and is to be
// taken back with disposal 3, a frame without any table, an
// interlaced frame showing 3 or 4 rows, damaged image data, blocks the plain
// layout does not know) are not taken.
class TGifScreenFrames {
public:
    // The frames of `path` when it is a GIF of `frameCount` frames that this
    // shows as the reader does; nullptr otherwise.
    static std::unique_ptr<TGifScreenFrames> Open(const QString &path, int frameCount);

    QSize Screen() const { return screen_; }
    // The screen before the first frame.
    QRgb StartColor() const { return startColor_; }
    // How much of the screen a frame's rectangle covers, on average (0..1).
    double MeanFrameShare() const;

    // Shows frame `index` on `pixels` (a screen of Screen()): 0 starts from
    // the empty screen, any other follows the frame before it. `changed` gets
    // the part of the screen that may have changed since the frame before
    // (for frame 0, since the empty screen). False when the frame's
    // image data is damaged (decoders differ on it) or the frame does not
    // follow the last one shown; `pixels` is then of no further use.
    bool Show(int index, TScreenPixels &pixels, QRect &changed);

private:
    struct Frame {
        int64_t begin = 0, end = 0; // its blocks, extensions first
        int64_t image = 0;          // its descriptor
        bool interlaced = false;
        QRect rect;                 // as its descriptor places it
        int64_t colors = -1;        // its own table; -1: the global one
        int colorCount = 0;
        int disposal = 0;
        int key = -1;               // transparent index in effect; -1: none
    };
    TGifScreenFrames() = default;
    TIndexColors colorsOf(const Frame &frame) const;
    QRgb disposalColor(const Frame &frame, const TScreenPixels &pixels) const;

    QByteArray bytes_;
    int64_t headerEnd_ = 0;
    QSize screen_;
    int globalColorCount_ = 0;
    int background_ = 0;
    QRgb startColor_ = 0;
    std::vector<Frame> frames_;
    int shown_ = -1;
    // What the rectangle of a frame with disposal 3 held before it.
    QImage saved_;
    QPoint savedAt_;
};
