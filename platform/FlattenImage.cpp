/*
 * Turns any picture into a 24-bit BGR888 copy, compositing alpha over white pixel by pixel. The
 * rvalue overload converts opaque pictures in place and sends the rest to the copying one.
 */
#include "platform/FlattenImage.h"

#include <utility>

QImage FlattenOverWhite(const QImage &image)
{
    if (image.isNull())
        return QImage();
    // Opaque pictures need only a change of format.
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_BGR888);

    // Premultiplied colour is already scaled by alpha, so each channel only needs the uncovered
    // share of white added, and the sum stays within 255.
    const QImage src = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage out(src.size(), QImage::Format_BGR888);
    out.setDotsPerMeterX(src.dotsPerMeterX());
    out.setDotsPerMeterY(src.dotsPerMeterY());
    const int width = src.width();
    for (int y = 0; y < src.height(); ++y) {
        const QRgb *in = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        uchar *o = out.scanLine(y);
        for (int x = 0; x < width; ++x, o += 3) {
            // Premultiplied over white: colour + (1 - alpha) * 255.
            const QRgb p = in[x];
            // Half-transparent red (128, 0, 0, alpha 128) gives rest 127 and bytes B 127, G 127, R
            // 255.
            const int rest = 255 - qAlpha(p);
            // BGR888 stores blue first.
            o[0] = uchar(qBlue(p) + rest);
            o[1] = uchar(qGreen(p) + rest);
            o[2] = uchar(qRed(p) + rest);
        }
    }
    return out;
}

QImage FlattenOverWhite(QImage &&image)
{
    // Alpha needs the compositing loop, which fills a new buffer anyway.
    if (image.isNull() || image.hasAlphaChannel())
        return FlattenOverWhite(std::as_const(image));
    image.convertTo(QImage::Format_BGR888);
    return std::move(image);
}
