#include "compose/PictureFit.h"

#include "common/ExtendedPrecision.h"
#include "platform/DialogService.h"
#include "platform/Error.h"
#include "platform/FlattenImage.h"
#include "platform/ImageResample.h"

#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// size × ratio, the product taken in extended precision and truncated toward
// zero (beyond int's range, its nearest end).
int TruncatedProduct(int size, double ratio)
{
    const int64_t product = (TExtended(size) * TExtended(ratio)).truncated();
    return int(std::clamp<int64_t>(product, INT_MIN, INT_MAX));
}

QImage To24Bit(const QImage &bitmap)
{
    return bitmap.format() == QImage::Format_BGR888 ? bitmap : FlattenOverWhite(bitmap);
}

void CheckAllocated(const QImage &image, int W, int H)
{
    if (image.isNull())
        throw QxError(QStringLiteral("内存不足，无法建立%1x%2的图像").arg(W).arg(H));
}

} // namespace

double FitRatio(int w, int h, int W, int H)
{
    if (w <= 0)
        throw QxError(QStringLiteral("宽度不能为0或负数!"));
    if (h <= 0)
        throw QxError(QStringLiteral("高度不能为0或负数!"));
    if (W <= 0)
        throw QxError(QStringLiteral("新宽度不能为0或负数!"));
    if (H <= 0)
        throw QxError(QStringLiteral("新高度不能为0或负数!"));
    // A side that the ratio makes thinner than a pixel is drawn one pixel
    // thin by the fits, so no ratio is refused for it.
    return std::min(double(W) / w, double(H) / h);
}

double FitToScreenRatio(int W, int H, const QSize &workArea)
{
    if (W <= 0)
        W = 2;
    if (H <= 0)
        H = 2;
    return FitRatio(W, H, std::min(W, workArea.width()), std::min(H, workArea.height()));
}

double FitToScreenRatio(int W, int H)
{
    return FitToScreenRatio(W, H, Dialogs().workArea(QPoint(0, 0)).size());
}

void FitBitmapToFrame(QImage &bitmap, int W, int H)
{
    const int w = bitmap.width();
    const int h = bitmap.height();
    FitRatio(w, h, W, H); // its checks and messages

    // The binding side gets exactly W (or H): W/w <= H/h exactly when W*h <= H*w.
    int fitW, fitH;
    if (qint64(W) * h <= qint64(H) * w) {
        fitW = W;
        fitH = int(qint64(h) * W / w);
    } else {
        fitH = H;
        fitW = int(qint64(w) * H / h);
    }
    fitW = std::max(fitW, 1);
    fitH = std::max(fitH, 1);

    const bool resized = fitW != w || fitH != h;
    if (!resized && fitW == W && fitH == H) {
        bitmap = To24Bit(bitmap);
        return;
    }

    QImage frame(W, H, QImage::Format_BGR888);
    CheckAllocated(frame, W, H);
    const QRect area((W - fitW) / 2, (H - fitH) / 2, fitW, fitH);
    if (area != frame.rect())
        frame.fill(Qt::white);
    frame.setDotsPerMeterX(bitmap.dotsPerMeterX());
    frame.setDotsPerMeterY(bitmap.dotsPerMeterY());
    if (resized) {
        // An opaque 32-bit picture is read as it is: its colour bytes are
        // the 24-bit picture's.
        ResampleTriangleInto(bitmap.format() == QImage::Format_RGB32 ? bitmap : To24Bit(bitmap), frame, area);
    } else {
        const std::size_t rowBytes = std::size_t(fitW) * 3;
        const QImage picture = To24Bit(bitmap);
        for (int y = 0; y < fitH; ++y)
            std::memcpy(frame.scanLine(area.top() + y) + std::size_t(area.left()) * 3, picture.constScanLine(y),
                        rowBytes);
    }
    bitmap = std::move(frame);
}

void StretchBitmap(QImage &bitmap, int W, int H)
{
    // A size that comes out 0 gives an empty bitmap, which draws as nothing.
    if (W <= 0 || H <= 0 || bitmap.isNull()) {
        bitmap = QImage();
        return;
    }
    const QImage::Format format = bitmap.format();
    QImage stretched = bitmap.scaled(W, H, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    CheckAllocated(stretched, W, H);
    if (stretched.format() != format)
        stretched.convertTo(format);
    bitmap = std::move(stretched);
}

void ScaleBitmap(QImage &bitmap, double factor)
{
    const QSize size = ScaledSize(bitmap.size(), factor);
    StretchBitmap(bitmap, size.width(), size.height());
}

QSize ScaledSize(QSize size, double factor)
{
    return QSize(TruncatedProduct(size.width(), factor), TruncatedProduct(size.height(), factor));
}

void StretchBitmapGdip(QImage &bitmap, int W, int H, const QColor &background)
{
    if (W <= 0 || H <= 0 || bitmap.isNull()) {
        bitmap = QImage();
        return;
    }
    QImage canvas(W, H, QImage::Format_RGB32);
    CheckAllocated(canvas, W, H);
    canvas.fill(background);
    {
        // Area-averaged resize first, then composited over the background.
        const QImage stretched = bitmap.scaled(W, H, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QPainter painter(&canvas);
        painter.drawImage(0, 0, stretched);
    }
    canvas.convertTo(QImage::Format_BGR888);
    bitmap = std::move(canvas);
}
