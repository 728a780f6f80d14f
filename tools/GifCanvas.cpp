/*
 * Composes GIF frames onto a screen-sized BGR888 canvas in display order. Draw first undoes the
 * previous frame as its disposal code asks: it fills with the background for 2 and copies the
 * saved area back for 3. It then records the new frame's clipped area and disposal code. When that
 * code is 3 it saves the canvas under the frame, and finally it paints the frame's non-transparent
 * pixels.
 */
#include "tools/GifCanvas.h"

#include <cstring>

TGifCanvas::TGifCanvas(QSize screen, QRgb background)
    : canvas_(screen, QImage::Format_BGR888), background_(background)
{
    fill(canvas_.rect());
}

void TGifCanvas::fill(const QRect &area)
{
    // BGR888 stores each pixel as blue, green, red bytes, so the colour is split in that order.
    const uchar b = uchar(qBlue(background_)), g = uchar(qGreen(background_)), r = uchar(qRed(background_));
    for (int y = area.top(); y <= area.bottom(); ++y) {
        // The area must lie inside the canvas; the callers pass the whole canvas or an area
        // already clipped to it.
        uchar *p = canvas_.scanLine(y) + area.left() * 3;
        for (int x = 0; x < area.width(); ++x, p += 3) {
            p[0] = b;
            p[1] = g;
            p[2] = r;
        }
    }
}

void TGifCanvas::disposePrevious()
{
    if (previousArea_.isEmpty())
        return;
    // Disposal codes 0, 1 and any other value leave the canvas as drawn.
    if (previousDisposal_ == 2) {
        fill(previousArea_);
    } else if (previousDisposal_ == 3 && !savedArea_.isNull()) {
        const qsizetype bytes = qsizetype(previousArea_.width()) * 3;
        for (int y = 0; y < previousArea_.height(); ++y)
            std::memcpy(canvas_.scanLine(previousArea_.top() + y) + previousArea_.left() * 3,
                        savedArea_.constScanLine(y), size_t(bytes));
    }
    // A saved area serves the single frame after it only.
    savedArea_ = QImage();
}

const QImage &TGifCanvas::Draw(const TGifFrameInfo &info, const QImage &picture)
{
    disposePrevious();
    // The frame as drawn: its bounds cut to the screen and to the picture it has.
    const QRect placed(info.Bounds.topLeft(), picture.size());
    const QRect area = placed & canvas_.rect();
    // Recorded even when empty, so the next Draw's disposal does nothing for a frame that lay
    // wholly off the screen.
    previousArea_ = area;
    previousDisposal_ = info.Disposal;
    if (area.isEmpty())
        return canvas_;
    if (info.Disposal == 3)
        savedArea_ = canvas_.copy(area);

    // ARGB32 lets each scan line be read as QRgb values with their alpha.
    const QImage source = picture.format() == QImage::Format_ARGB32 ? picture
                                                                     : picture.convertToFormat(QImage::Format_ARGB32);
    // Offsets into the picture for the clipped part: a frame placed at (-5, 0) starts reading at
    // column 5.
    const int sx = area.left() - placed.left();
    const int sy = area.top() - placed.top();
    for (int y = 0; y < area.height(); ++y) {
        const QRgb *from = reinterpret_cast<const QRgb *>(source.constScanLine(sy + y)) + sx;
        uchar *to = canvas_.scanLine(area.top() + y) + area.left() * 3;
        for (int x = 0; x < area.width(); ++x, to += 3) {
            const QRgb c = from[x];
            // Transparent pixels leave what is already on the canvas.
            if (qAlpha(c) == 0)
                continue;
            to[0] = uchar(qBlue(c));
            to[1] = uchar(qGreen(c));
            to[2] = uchar(qRed(c));
        }
    }
    return canvas_;
}
