/*
 * Draws one GIF frame onto a painter: it places the frame by scaling its offset and size against
 * the picture's logical screen, or tiles it by stepping the picture's size. PaintFrame picks the
 * target rectangle and hands off to PaintFrameStretched. That function draws the rendered bitmap
 * as is, or through MaskedStretchCopy when transparency is asked for and the frame has a key
 * colour and a mask. Both tiled paths get their rectangles from ForEachFrameTile.
 */
#include "gif/GifFramePaint.h"

#include "common/MulDiv.h"
#include "gif/GifPicture.h"
#include "gif/MonoBits.h"

#include <QPainter>

#include <algorithm>

QRect FrameRectIn(TGIFSubImage &frame, const QRect &rect)
{
    // A frame with no picture gets a zero screen size here, so the fallback below applies.
    int screenWidth = frame.Picture() ? frame.Picture()->Width() : 0;
    int screenHeight = frame.Picture() ? frame.Picture()->Height() : 0;
    // A zero-sized screen would divide by zero; the frame's extent stands in.
    if (screenWidth <= 0)
        screenWidth = std::max(1, frame.Left() + frame.Width());
    if (screenHeight <= 0)
        screenHeight = std::max(1, frame.Top() + frame.Height());
    // Both edges are scaled on their own, not the width, so frames that touch on the screen also
    // touch in rect. For example, a screen 200 wide, rect x 10 and width 100, and a frame at Left
    // 50 and width 40 give left 35 and right 55.
    const int left = rect.x() + MulDiv(frame.Left(), rect.width(), screenWidth);
    const int top = rect.y() + MulDiv(frame.Top(), rect.height(), screenHeight);
    const int right = rect.x() + MulDiv(frame.Left() + frame.Width(), rect.width(), screenWidth);
    const int bottom = rect.y() + MulDiv(frame.Top() + frame.Height(), rect.height(), screenHeight);
    return QRect(QPoint(left, top), QSize(right - left, bottom - top));
}

void PaintFrame(QPainter &painter, TGIFSubImage &frame, const QRect &rect, bool tile, bool transparent)
{
    PaintFrameStretched(painter, frame, tile ? rect : FrameRectIn(frame, rect), tile, transparent);
}

void ForEachFrameTile(TGIFSubImage &frame, const QRect &rect, const std::function<void(const QRect &)> &visit)
{
    // Clamped to at least 1 so a zero-sized picture or frame cannot stall the loops below.
    const int stepX = std::max(1, frame.Picture() ? frame.Picture()->Width() : frame.Width());
    const int stepY = std::max(1, frame.Picture() ? frame.Picture()->Height() : frame.Height());
    const int right = rect.x() + rect.width(), bottom = rect.y() + rect.height();
    // The last tiles may reach past rect's right and bottom edges; only their start is checked.
    for (int x = rect.x() + frame.Left(); x < right; x += stepX)
        for (int y = rect.y() + frame.Top(); y < bottom; y += stepY)
            visit(QRect(x, y, frame.Width(), frame.Height()));
}

void PaintFrameStretched(QPainter &painter, TGIFSubImage &frame, const QRect &rect, bool tile, bool transparent)
{
    if (frame.FrameEmpty())
        return;
    // Without all three, the bitmap is drawn as is, key-coloured pixels included.
    if (transparent && frame.UsesKeyColor() && frame.FrameHasMask()) {
        const QImage &bitmap = frame.RenderedBitmap();
        const QImage mask = frame.TransparencyMask();
        const QRect whole(0, 0, frame.Width(), frame.Height());
        if (tile)
            ForEachFrameTile(frame, rect, [&](const QRect &at) {
                MaskedStretchCopy(painter, at, bitmap, whole, mask, QPoint(0, 0));
            });
        else
            MaskedStretchCopy(painter, rect, bitmap, whole, mask, QPoint(0, 0));
        return;
    }
    const QImage &bitmap = frame.RenderedBitmap();
    if (tile)
        ForEachFrameTile(frame, rect, [&](const QRect &at) { painter.drawImage(at, bitmap); });
    else
        painter.drawImage(rect, bitmap);
}

bool MaskedStretchCopy(QPainter &painter, const QRect &destRect, const QImage &source, const QRect &sourceRect,
                       const QImage &mask, QPoint maskOrigin)
{
    // The source part with the masked pixels fully transparent, then drawn
    // over the destination: clear mask bits copy, set ones leave it.
    QImage part = source.copy(sourceRect).convertToFormat(QImage::Format_ARGB32);
    // A set bit marks a pixel to leave out.
    const QImage bits = mask.format() == QImage::Format_Mono ? mask : mask.convertToFormat(QImage::Format_Mono);
    for (int y = 0; y < part.height(); ++y) {
        const int my = maskOrigin.y() + y;
        // Rows outside the mask stay fully drawn.
        if (my < 0 || my >= bits.height())
            continue;
        const uchar *m = bits.constScanLine(my);
        auto *row = reinterpret_cast<QRgb *>(part.scanLine(y));
        for (int x = 0; x < part.width(); ++x) {
            const int mx = maskOrigin.x() + x;
            if (mx >= 0 && mx < bits.width() && MonoBit(m, mx))
                row[x] = 0;
        }
    }
    // The save and restore keep the caller's painter state. With smoothing off, stretched
    // transparent edges stay hard instead of blending.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(destRect, part);
    painter.restore();
    return true;
}
