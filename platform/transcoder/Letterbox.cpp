#include "platform/transcoder/Letterbox.h"

extern "C" {
#include <libavutil/mathematics.h>
}

#include <algorithm>

namespace {

AVRational squareWhenUnknown(AVRational sar)
{
    return sar.num > 0 && sar.den > 0 ? sar : AVRational{1, 1};
}

} // namespace

QString LetterboxFilter(const VideoParams &upright, const VideoParams &frame)
{
    const int W = frame.width;
    const int H = frame.height;
    const AVRational in = squareWhenUnknown(upright.sampleAspect);
    const AVRational out = squareWhenUnknown(frame.sampleAspect);
    // The picture's shape in the frame's pixels: fitW / fitH = shapeW / shapeH.
    const int64_t shapeW = int64_t(upright.width) * in.num * out.den;
    const int64_t shapeH = int64_t(upright.height) * in.den * out.num;
    int fitW = W;
    int fitH = H;
    if (shapeW * H > shapeH * W) // wider than the frame: bands above and below
        fitH = int(av_rescale(W, shapeH, shapeW));
    else if (shapeW * H < shapeH * W) // narrower: bands left and right
        fitW = int(av_rescale(H, shapeW, shapeH));
    // A side thinner than a pixel still shows as one.
    fitW = std::clamp(fitW, 1, W);
    fitH = std::clamp(fitH, 1, H);
    const QString scale = QStringLiteral("scale=%1:%2").arg(fitW).arg(fitH);
    if (fitW == W && fitH == H)
        return scale;
    return scale + QStringLiteral(",pad=%1:%2:%3:%4:color=black").arg(W).arg(H).arg((W - fitW) / 2).arg((H - fitH) / 2);
}
