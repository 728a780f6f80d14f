/*
 * Blends a 24-bit overlay onto a picture row by row, clipped to where the two overlap. Source
 * pixels of the key colour are skipped, and the rest are mixed by an opacity percentage.
 * DrawBitmapAt turns a position code into an origin through OverlayOrigin and then calls
 * BlendBitmapAt.
 */
#include "compose/BitmapBlend.h"

#include <algorithm>

namespace {

inline uint8_t mixChannel(int target, int source, int opacity)
{
    // This is an integer percentage mix: target 200, source 100 and opacity 30 give
    // (70*200+30*100)/100 = 170. The clamp keeps an opacity outside 0..100 within a byte.
    const int value = ((100 - opacity) * target + opacity * source) / 100;
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

// One row span of BGR triples. A key above 24 bits never equals a pixel value.
void blendRow(uint8_t *dst, const uint8_t *src, int count, int opacity, uint32_t keyColor)
{
    // The key is 0x00BBGGRR while pixels are stored B, G, R, so red is compared with src[2] and
    // blue with src[0].
    const bool hasKey = keyColor <= 0xFFFFFF;
    const uint8_t keyR = keyColor & 0xFF;
    const uint8_t keyG = (keyColor >> 8) & 0xFF;
    const uint8_t keyB = (keyColor >> 16) & 0xFF;
    // Full opacity copies the bytes straight, sparing the per-channel arithmetic.
    if (opacity == 100) {
        for (int i = 0; i < count; ++i, dst += 3, src += 3) {
            if (hasKey && src[0] == keyB && src[1] == keyG && src[2] == keyR)
                continue;
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
        }
        return;
    }
    for (int i = 0; i < count; ++i, dst += 3, src += 3) {
        if (hasKey && src[0] == keyB && src[1] == keyG && src[2] == keyR)
            continue;
        dst[0] = mixChannel(dst[0], src[0], opacity);
        dst[1] = mixChannel(dst[1], src[1], opacity);
        dst[2] = mixChannel(dst[2], src[2], opacity);
    }
}

} // namespace

void BlendBitmapAt(QImage &target, const QImage &source, QPoint point, int opacity, uint32_t keyColor)
{
    if (target.isNull() || source.isNull())
        return;
    if (target.format() != QImage::Format_BGR888)
        target.convertTo(QImage::Format_BGR888);
    // A 24-bit source is read in place; only other formats need a copy.
    const QImage converted = source.format() == QImage::Format_BGR888
                                 ? QImage()
                                 : source.convertToFormat(QImage::Format_BGR888);
    const QImage &src = converted.isNull() ? source : converted;

    // The overlapping rectangle, in source coordinates.
    const qint64 px = point.x();
    const qint64 py = point.y();
    // Here is a worked example: point x −5 with a 20-wide source and a 10-wide target gives
    // columns 5..14, ten pixels landing at target column 0. Using qint64 keeps target.width() − px
    // from overflowing.
    const int firstCol = static_cast<int>(std::max<qint64>(0, -px));
    const int lastCol = static_cast<int>(std::min<qint64>(src.width(), target.width() - px));
    const int firstRow = static_cast<int>(std::max<qint64>(0, -py));
    const int lastRow = static_cast<int>(std::min<qint64>(src.height(), target.height() - py));
    if (firstCol >= lastCol || firstRow >= lastRow)
        return;
    const int count = lastCol - firstCol;
    const int targetCol = static_cast<int>(px + firstCol);
    for (int r = firstRow; r < lastRow; ++r) {
        const uint8_t *srcRow = src.constScanLine(r) + qsizetype(firstCol) * 3;
        // Each row is found through scanLine, not by multiplying the width by 3, because QImage
        // rows may carry padding.
        uint8_t *dstRow = target.scanLine(static_cast<int>(py + r)) + qsizetype(targetCol) * 3;
        blendRow(dstRow, srcRow, count, opacity, keyColor);
    }
}

void DrawBitmapAt(QImage &target, const QImage &overlay, int position, int x, int y, int opacity,
                  uint32_t keyColor)
{
    // An empty origin from OverlayOrigin leaves Target untouched.
    const auto origin = OverlayOrigin(position, target.size(), overlay.size(), QPoint(x, y));
    if (origin)
        BlendBitmapAt(target, overlay, *origin, opacity, keyColor);
}
