#include "compose/GifRotate.h"

#include "gif/GifPicture.h"
#include "platform/Error.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The indices of a width × height frame turned by `turns` (1..3) quarter
// turns clockwise, rows from the top.
std::vector<uint8_t> turnedIndices(const uint8_t *pixels, int width, int height, int turns)
{
    std::vector<uint8_t> turned(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const uint8_t *row = pixels + size_t(y) * size_t(width);
        switch (turns) {
        case 1: { // source row y becomes column height-1-y
            uint8_t *out = turned.data() + (height - 1 - y);
            for (int x = 0; x < width; ++x)
                out[size_t(x) * size_t(height)] = row[x];
            break;
        }
        case 2: // source row y becomes row height-1-y, read backwards
            std::reverse_copy(row, row + width, turned.data() + size_t(height - 1 - y) * size_t(width));
            break;
        default: { // source row y becomes column y, read upwards
            uint8_t *out = turned.data() + y;
            for (int x = 0; x < width; ++x)
                out[size_t(width - 1 - x) * size_t(height)] = row[x];
            break;
        }
        }
    }
    return turned;
}

} // namespace

QByteArray RotateGifBytes(const QByteArray &gif, int quarterTurns, const QString &path)
{
    TGIFPicture picture;
    picture.LoadFromBytes(gif);
    TGIFFrameList &frames = picture.FrameList();
    std::vector<TGIFSubImage *> shown;
    for (int i = 0; i < frames.FrameTotal(); ++i)
        if (frames.FrameAt(i)->Width() > 0 && frames.FrameAt(i)->Height() > 0)
            shown.push_back(frames.FrameAt(i));
    if (shown.size() > 1)
        throw QxError(QStringLiteral("文件中有%1幅图像，旋转后只能保存一幅，已取消旋转!\r\n").arg(shown.size()) +
                      path);
    const int turns = ((quarterTurns % 4) + 4) % 4;
    if (turns == 0 || shown.empty())
        return picture.SaveToBytes();

    TGIFSubImage &frame = *shown.front();
    const int left = frame.Left(), top = frame.Top(), width = frame.Width(), height = frame.Height();
    // The area turned: the logical screen, grown to a frame that reaches past it.
    const int areaWidth = std::max(picture.Width(), left + width);
    const int areaHeight = std::max(picture.Height(), top + height);
    frame.RequirePixels();
    const std::vector<uint8_t> turned = turnedIndices(frame.PixelData(), width, height, turns);

    TLogicalScreenDescriptor &screen = picture.ScreenHeader().Descriptor;
    if (turns == 2) {
        screen.ScreenWidth = uint16_t(areaWidth);
        screen.ScreenHeight = uint16_t(areaHeight);
        frame.PlaceFrame(areaWidth - (left + width), areaHeight - (top + height), width, height);
    } else {
        screen.ScreenWidth = uint16_t(areaHeight);
        screen.ScreenHeight = uint16_t(areaWidth);
        if (turns == 1)
            frame.PlaceFrame(areaHeight - (top + height), left, height, width);
        else
            frame.PlaceFrame(top, areaWidth - (left + width), height, width);
    }
    frame.RequirePixels();
    std::memcpy(frame.PixelData(), turned.data(), turned.size());
    frame.DropRenderedBitmap();
    frame.DropMask();
    return picture.SaveToBytes();
}
