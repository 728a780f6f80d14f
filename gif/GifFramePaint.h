#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

#include <functional>

class QPainter;
class TGIFSubImage;

// Drawing one frame onto a painter: scaled with the whole logical screen, or
// tiled, and with its transparent pixels left out when asked.

// Where the frame lands when the picture's logical screen is scaled into
// `rect` (each product-then-divide rounded). A picture without a logical
// screen size is taken to be as large as the frame's own extent.
QRect FrameRectIn(TGIFSubImage &frame, const QRect &rect);

// Without tiling the frame is drawn into FrameRectIn(frame, rect).
void PaintFrame(QPainter &painter, TGIFSubImage &frame, const QRect &rect, bool tile, bool transparent);
// Draws the frame stretched into `rect`, or, tiling, at its own size from
// rect's corner plus the frame's offset, stepping by the picture's size.
void PaintFrameStretched(QPainter &painter, TGIFSubImage &frame, const QRect &rect, bool tile, bool transparent);

// The tiles of a tiled draw: frame-sized rectangles from rect's corner plus
// the frame's offset, stepping by the picture's size (the frame's own size
// without a picture), column by column.
void ForEachFrameTile(TGIFSubImage &frame, const QRect &rect, const std::function<void(const QRect &)> &visit);

// Copies `sourceRect` of `source` stretched into `destRect` where the mask
// (1 bit, set = transparent, read from maskOrigin on) is clear; elsewhere the
// destination stays. Answers true.
bool MaskedStretchCopy(QPainter &painter, const QRect &destRect, const QImage &source, const QRect &sourceRect,
                       const QImage &mask, QPoint maskOrigin);
