/*
 * Draws single lines of text onto images in fonts sized in pixels. DrawTextAt places a line by an
 * overlay position code, and RenderTextBitmap makes a white bitmap that holds it. Both paint
 * through drawLine, which cuts very long text to what the target's width can show.
 */
#include "compose/TextOverlay.h"

#include "compose/OverlayPosition.h"
#include "platform/Error.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Characters drawn beyond the visible width, so the shaping of the last
// visible ones does not change.
constexpr int ExtraCharacters = 8;

// The start of Text that reaches `width` pixels, with a few characters more;
// the whole text when it is narrower. Drawing a line of hundreds of thousands
// of characters would take long and overflow the rasterizer's coordinates.
QString visiblePart(const QString &text, const QFontMetrics &metrics, qint64 width)
{
    // Sums character advances until they pass width, then keeps ExtraCharacters more; a surrogate
    // pair is measured as one character, and the cut moves one further so it never splits a pair.
    qint64 advance = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (advance > width) {
            qsizetype end = std::min(text.size(), i + ExtraCharacters);
            if (end < text.size() && text.at(end).isLowSurrogate())
                ++end;
            return text.left(end);
        }
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        advance += pair ? metrics.horizontalAdvance(text.mid(i, 2)) : metrics.horizontalAdvance(text.at(i));
        if (pair)
            ++i;
    }
    return text;
}

void drawLine(QImage &target, const QFont &font, const QColor &color, const QString &text, QPoint topLeft)
{
    QPainter painter(&target);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(color);
    const QFontMetrics metrics(font);
    // A line starting left of the image needs that much more measured: x -50 on a 200-wide image
    // measures 250 pixels.
    const QString shown = visiblePart(text, metrics, qint64(target.width()) - std::min(topLeft.x(), 0));
    // drawText takes the baseline, so the ascent is added to put the line's top at topLeft.y.
    painter.drawText(topLeft.x(), topLeft.y() + metrics.ascent(), shown);
}

} // namespace

QFont PixelSizedFont(const QFont &font)
{
    if (font.pixelSize() > 0)
        return font;
    QFont sized = font;
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : 9.0;
    // 12 pt gives 16 px; a font with no point size is taken as 9 pt, which gives 12 px, and the
    // result is never below 1.
    sized.setPixelSize(std::max(1, static_cast<int>(std::lround(points * 96.0 / 72.0))));
    return sized;
}

QSize TextExtent(const QFont &font, const QString &text)
{
    const QFontMetrics metrics(PixelSizedFont(font));
    return QSize(metrics.horizontalAdvance(text), metrics.height());
}

void DrawTextAt(QImage &target, const QFont &font, const QColor &color, const QString &text, int position,
                int x, int y)
{
    if (target.isNull())
        return;
    const QFont sized = PixelSizedFont(font);
    const auto origin = OverlayOrigin(position, target.size(), TextExtent(sized, text), QPoint(x, y));
    if (origin)
        drawLine(target, sized, color, text, *origin);
}

void RenderTextBitmap(QImage &target, const QFont &font, const QColor &color, const QString &text,
                      const QSize &limit)
{
    const QFont sized = PixelSizedFont(font);
    const QSize extent = TextExtent(sized, text);
    QSize size(extent.width() + 2, extent.height() + 2);
    // expandedTo keeps a 0x0 limit from making an empty image, so such a limit gives a 1x1 bitmap.
    if (limit.isValid())
        size = size.boundedTo(limit.expandedTo(QSize(1, 1)));
    target = QImage(size, QImage::Format_BGR888);
    if (target.isNull())
        throw QxError(QStringLiteral("文字图片生成失败!(%1×%2像素)").arg(size.width()).arg(size.height()));
    target.fill(Qt::white);
    QFont plain = sized;
    plain.setBold(false);
    drawLine(target, plain, color, text, QPoint(0, 0));
}
