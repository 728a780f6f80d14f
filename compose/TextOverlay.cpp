#include "compose/TextOverlay.h"

#include "compose/OverlayPosition.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

void drawLine(QImage &target, const QFont &font, const QColor &color, const QString &text, QPoint topLeft)
{
    QPainter painter(&target);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(color);
    const QFontMetrics metrics(font);
    painter.drawText(topLeft.x(), topLeft.y() + metrics.ascent(), text);
}

} // namespace

QFont PixelSizedFont(const QFont &font)
{
    if (font.pixelSize() > 0)
        return font;
    QFont sized = font;
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : 9.0;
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

void RenderTextBitmap(QImage &target, const QFont &font, const QColor &color, const QString &text)
{
    const QFont sized = PixelSizedFont(font);
    const QSize extent = TextExtent(sized, text);
    target = QImage(extent.width() + 2, extent.height() + 2, QImage::Format_BGR888);
    target.fill(Qt::white);
    QFont plain = sized;
    plain.setBold(false);
    drawLine(target, plain, color, text, QPoint(0, 0));
}
