/*
 * Rotates a picture clockwise. The angle is first brought into 0 to 360; the four quarter turns
 * move pixels unfiltered and keep alpha. Any other angle flattens the picture over white and
 * paints it smoothly, centred, on a canvas the size of its rotated bounding box.
 */
#include "platform/ImageRotate.h"

#include "platform/FlattenImage.h"

#include <QPainter>
#include <QTransform>

#include <cmath>

QImage RotateImage(const QImage &image, double degrees, const QColor &background)
{
    // fmod keeps the sign, so -90 gives -90 and becomes 270; 450 gives 90.
    double turn = std::fmod(degrees, 360.0);
    if (turn < 0)
        turn += 360.0;

    if (turn == 0.0 || turn == 90.0 || turn == 180.0 || turn == 270.0) {
        // Quarter turns map pixels one to one, transparency too.
        const QImage::Format format = image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_BGR888;
        const QImage src = image.convertToFormat(format);
        if (turn == 0.0)
            return src;
        return src.transformed(QTransform().rotate(turn), Qt::FastTransformation).convertToFormat(format);
    }

    const QImage src = FlattenOverWhite(image);
    const QTransform rotation = QTransform().rotate(turn);
    const QRectF bounds = rotation.mapRect(QRectF(src.rect()));
    // The small subtraction stops rounding noise from adding a pixel; 100×50 at 30 degrees spans
    // 111.6×93.3, so the canvas is 112×94.
    const int width = std::max(1, int(std::ceil(bounds.width() - 1e-6)));
    const int height = std::max(1, int(std::ceil(bounds.height() - 1e-6)));
    QImage out(width, height, QImage::Format_RGB32);
    out.setDotsPerMeterX(src.dotsPerMeterX());
    out.setDotsPerMeterY(src.dotsPerMeterY());
    out.fill(background);
    QPainter painter(&out);
    painter.setRenderHints(QPainter::SmoothPixmapTransform | QPainter::Antialiasing);
    painter.translate(width / 2.0, height / 2.0);
    painter.rotate(turn);
    painter.drawImage(QPointF(-src.width() / 2.0, -src.height() / 2.0), src);
    painter.end();
    return out.convertToFormat(QImage::Format_BGR888);
}
