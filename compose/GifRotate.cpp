#include "compose/GifRotate.h"

#include "gif/GifPicture.h"
#include "platform/Error.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Source rows turned together: each output row then takes a run of this many
// pixels at once while the rows read stay in the cache.
constexpr int TurnBand = 64;

// The top-left width × height indices of a frame whose rows are `stride`
// bytes apart, turned by `turns` (0..3) quarter turns clockwise, rows from
// the top.
std::vector<uint8_t> turnedIndices(const uint8_t *pixels, int stride, int width, int height, int turns)
{
    std::vector<uint8_t> turned(size_t(width) * size_t(height));
    const auto row = [&](int y) { return pixels + size_t(y) * size_t(stride); };
    if (turns == 0 || turns == 2) {
        for (int y = 0; y < height; ++y) {
            if (turns == 0)
                std::memcpy(turned.data() + size_t(y) * size_t(width), row(y), size_t(width));
            else // source row y becomes row height-1-y, read backwards
                std::reverse_copy(row(y), row(y) + width, turned.data() + size_t(height - 1 - y) * size_t(width));
        }
        return turned;
    }
    // A quarter turn: source column x becomes output row x (clockwise, read
    // upwards) or width-1-x (anticlockwise, read downwards).
    for (int top = 0; top < height; top += TurnBand) {
        const int bottom = std::min(top + TurnBand, height);
        for (int x = 0; x < width; ++x) {
            if (turns == 1) {
                uint8_t *out = turned.data() + size_t(x) * size_t(height) + size_t(height - 1 - top);
                for (int y = top; y < bottom; ++y)
                    *out-- = row(y)[x];
            } else {
                uint8_t *out = turned.data() + size_t(width - 1 - x) * size_t(height) + size_t(top);
                for (int y = top; y < bottom; ++y)
                    *out++ = row(y)[x];
            }
        }
    }
    return turned;
}

// A side of the area that is turned: the screen's; a side of 0, which cuts
// nothing as the frame is read, reaches as far as the frame within what a
// GIF can hold.
int areaSide(int screen, int offset, int side)
{
    return screen > 0 ? screen : std::min(offset + side, 0xFFFF);
}

} // namespace

QByteArray RotateGifBytes(const QByteArray &gif, int quarterTurns, const QString &path)
{
    TGIFPicture picture;
    // Only the part of a frame on the screen is ever shown, and a small file
    // can declare frames far larger than its screen: reading them cut turns
    // the picture shown, at the screen's cost.
    picture.CutFramesToScreen = true;
    picture.LoadFromBytes(gif);
    TGIFFrameList &frames = picture.FrameList();
    std::vector<TGIFSubImage *> shown;
    for (int i = 0; i < frames.FrameTotal(); ++i)
        if (frames.FrameAt(i)->Width() > 0 && frames.FrameAt(i)->Height() > 0)
            shown.push_back(frames.FrameAt(i));
    if (shown.size() > 1)
        throw QxError(QStringLiteral("文件中有%1幅图像，旋转后只能保存一幅，已取消旋转!\r\n").arg(shown.size()) +
                      path);
    if (shown.empty())
        return picture.SaveToBytes();
    const int turns = ((quarterTurns % 4) + 4) % 4;

    TGIFSubImage &frame = *shown.front();
    const int left = frame.Left(), top = frame.Top();
    const int width = areaSide(picture.Width(), left, frame.Width());
    const int height = areaSide(picture.Height(), top, frame.Height());
    // The part of the frame in the area; none when it lies wholly off it.
    const int keptWidth = std::clamp(width - left, 0, frame.Width());
    const int keptHeight = std::clamp(height - top, 0, frame.Height());
    const bool sidesSwap = turns % 2 != 0;
    const int turnedWidth = sidesSwap ? height : width;
    const int turnedHeight = sidesSwap ? width : height;

    frame.RequirePixels();
    TLogicalScreenDescriptor &screen = picture.ScreenHeader().Descriptor;
    screen.ScreenWidth = uint16_t(turnedWidth);
    screen.ScreenHeight = uint16_t(turnedHeight);
    if (keptWidth == 0 || keptHeight == 0) {
        // Nothing of it is shown, and nothing is after the turn: its top-left
        // pixel lies just past the turned screen's far corner.
        const uint8_t corner = frame.PixelData()[0];
        frame.PlaceFrame(0, 0, 1, 1);
        frame.Descriptor.Left = uint16_t(turnedWidth);
        frame.Descriptor.Top = uint16_t(turnedHeight);
        frame.RequirePixels();
        frame.PixelData()[0] = corner;
    } else {
        const std::vector<uint8_t> turned =
            turnedIndices(frame.PixelData(), frame.Width(), keptWidth, keptHeight, turns);
        switch (turns) {
        case 0: frame.PlaceFrame(left, top, keptWidth, keptHeight); break;
        case 1: frame.PlaceFrame(height - (top + keptHeight), left, keptHeight, keptWidth); break;
        case 2: frame.PlaceFrame(width - (left + keptWidth), height - (top + keptHeight), keptWidth, keptHeight); break;
        default: frame.PlaceFrame(top, width - (left + keptWidth), keptHeight, keptWidth); break;
        }
        frame.RequirePixels();
        std::memcpy(frame.PixelData(), turned.data(), turned.size());
    }
    frame.DropRenderedBitmap();
    frame.DropMask();
    return picture.SaveToBytes();
}
