/*
 * Maps an overlay position code to the top-left corner of an overlay on a frame. The corner is
 * worked out from the frame and overlay sizes: at an edge, centred, at random, or at a given
 * point.
 */
#include "compose/OverlayPosition.h"

#include "common/Random.h"

namespace {

// A random offset in 0..frame-1, pulled back so the far edge stays inside.
int randomOffset(int frame, int overlay)
{
    // When the overlay is larger than the frame, frame − overlay is negative and beats every
    // offset, so the overlay sits that far outside: frame 100 and overlay 120 give −20.
    const int offset = Random(frame);
    return offset > frame - overlay ? frame - overlay : offset;
}

} // namespace

std::optional<QPoint> OverlayOrigin(int position, QSize frame, QSize overlay, QPoint given)
{
    const int W = frame.width();
    const int H = frame.height();
    const int w = overlay.width();
    const int h = overlay.height();
    const int left = 0;
    // Example: W 640 and w 101 give 539 / 2 = 269.
    const int center = (W - w) / 2;
    const int right = W - w;
    const int top = 0;
    const int middle = (H - h) / 2;
    const int bottom = H - h;
    switch (position) {
    case opTopLeft: return QPoint(left, top);
    case opMiddleLeft: return QPoint(left, middle);
    case opBottomLeft: return QPoint(left, bottom);
    case opTopCenter: return QPoint(center, top);
    case opCenter: return QPoint(center, middle);
    case opBottomCenter: return QPoint(center, bottom);
    case opTopRight: return QPoint(right, top);
    case opMiddleRight: return QPoint(right, middle);
    case opBottomRight: return QPoint(right, bottom);
    case opRandom: {
        // x draws from the generator before y, so swapping these lines changes which random value
        // each axis gets.
        const int x = randomOffset(W, w);
        const int y = randomOffset(H, h);
        return QPoint(x, y);
    }
    case opGivenXY: return given;
    default: return std::nullopt;
    }
}
