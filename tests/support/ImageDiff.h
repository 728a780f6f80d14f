#pragma once

#include <QImage>
#include <QRect>

#include <cmath>
#include <limits>

// Bounding rectangle of the pixels that differ between two images of one size.
inline QRect ChangedArea(const QImage &before, const QImage &after)
{
    QRect area;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y))
                area |= QRect(x, y, 1, 1);
    return area;
}

// Number of pixels that differ between two images of one size.
inline int ChangedCount(const QImage &before, const QImage &after)
{
    int count = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            count += before.pixel(x, y) != after.pixel(x, y);
    return count;
}

// Peak signal-to-noise ratio of two images of one size over their red, green
// and blue samples, in dB; infinity when they are equal.
inline double Psnr(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    const QImage y = b.convertToFormat(QImage::Format_RGB888);
    double squares = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar *p = x.constScanLine(row);
        const uchar *q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 3; ++i) {
            const double d = double(p[i]) - double(q[i]);
            squares += d * d;
        }
    }
    if (squares == 0)
        return std::numeric_limits<double>::infinity();
    const double mse = squares / (double(x.width()) * x.height() * 3);
    return 10.0 * std::log10(255.0 * 255.0 / mse);
}
