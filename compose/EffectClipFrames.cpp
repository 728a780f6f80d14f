#include "compose/EffectClipFrames.h"

#include "gif/GifPicture.h"

#include <cstring>

namespace {

// The frames up to the last one with an image: the reader counts the blocks
// after it (the clip's closing comment) as a frame of their own.
int framesWithImages(const TGIFFrameList &frames)
{
    int count = frames.FrameTotal();
    while (count > 0 && (frames.FrameAt(count - 1)->Width() == 0 || frames.FrameAt(count - 1)->Height() == 0))
        --count;
    return count;
}

} // namespace

TEffectClipFrames::TEffectClipFrames(const QString &path) : path_(path), gif_(std::make_unique<TGIFPicture>())
{
    gif_->LoadFromFile(path);
    frameCount_ = framesWithImages(gif_->FrameList());
}

int DecodedClipFrameCount(const QString &path)
{
    TGIFPicture gif;
    gif.DropPixelsOnLoad = true;
    gif.LoadFromFile(path);
    return framesWithImages(gif.FrameList());
}

TEffectClipFrames::~TEffectClipFrames() = default;

// The same pixel indices through the same colours; frame 0 carries the
// global table and the others their own, so the tables are compared by value.
bool TEffectClipFrames::sameFrames(int a, int b) const
{
    if (a == b)
        return true;
    TGIFSubImage *first = gif_->FrameList().FrameAt(a);
    TGIFSubImage *second = gif_->FrameList().FrameAt(b);
    if (first->FrameArea() != second->FrameArea() || first->IsInterlaced() != second->IsInterlaced() ||
        first->UsesKeyColor() || second->UsesKeyColor())
        return false;
    const TGIFColorMap &colorsA = first->ActiveColorTable();
    const TGIFColorMap &colorsB = second->ActiveColorTable();
    if (colorsA.ColorCount() != colorsB.ColorCount() ||
        std::memcmp(colorsA.Entries(), colorsB.Entries(), size_t(colorsA.ColorCount()) * 3) != 0)
        return false;
    return first->PixelDataSize() == second->PixelDataSize() && first->PixelData() && second->PixelData() &&
           std::memcmp(first->PixelData(), second->PixelData(), size_t(first->PixelDataSize())) == 0;
}

std::vector<bool> TEffectClipFrames::WholePictureFrames(int held) const
{
    std::vector<bool> whole(size_t(frameCount_), false);
    if (frameCount_ == 0)
        return whole;
    const int last = frameCount_ - 1;
    if (held <= 0 && !sameFrames(0, last))
        return whole;
    for (int k = 0; k < frameCount_; ++k)
        whole[size_t(k)] = k >= frameCount_ - held || sameFrames(k, last);
    return whole;
}

void TEffectClipFrames::RenderFrame(int index, QImage &bitmap)
{
    TGIFSubImage *frame = gif_->FrameList().FrameAt(index);
    if (renderIndices(*frame, bitmap))
        return;
    bitmap = frame->RenderedBitmap().convertToFormat(QImage::Format_BGR888);
    frame->DropRenderedBitmap(); // each frame is shown once per slot
}

// What rendering the frame and converting it to 24 bits gives, straight from
// its indices through its colours, into the caller's bitmap when that is of
// the frame's size and not shared. An index past the table shows entry 0, as
// in the rendered frame. False for frames that road leaves to the renderer:
// dithered rendering, no colour table.
bool TEffectClipFrames::renderIndices(TGIFSubImage &frame, QImage &bitmap) const
{
    const int width = frame.Width(), height = frame.Height();
    if (gif_->DitheredRendering() || frame.ActiveColorTable().ColorCount() == 0 || !frame.PixelData() ||
        frame.PixelDataSize() < int64_t(width) * height)
        return false;
    const QList<QRgb> palette = frame.FramePalette();
    if (palette.isEmpty())
        return false;
    uint8_t colours[256][3];
    for (int i = 0; i < 256; ++i) {
        const QRgb colour = palette[i < palette.size() ? i : 0];
        colours[i][0] = uint8_t(qBlue(colour));
        colours[i][1] = uint8_t(qGreen(colour));
        colours[i][2] = uint8_t(qRed(colour));
    }
    if (bitmap.width() != width || bitmap.height() != height || bitmap.format() != QImage::Format_BGR888 ||
        !bitmap.isDetached())
        bitmap = QImage(width, height, QImage::Format_BGR888);
    if (bitmap.isNull())
        return false;
    for (int y = 0; y < height; ++y) {
        const uint8_t *source = frame.PixelData() + size_t(y) * size_t(width);
        uint8_t *target = bitmap.scanLine(y);
        for (int x = 0; x < width; ++x, target += 3)
            std::memcpy(target, colours[source[x]], 3);
    }
    return true;
}
