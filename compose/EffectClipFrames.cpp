#include "compose/EffectClipFrames.h"

#include "gif/GifPicture.h"

#include <cstring>

TEffectClipFrames::TEffectClipFrames(const QString &path) : path_(path), gif_(std::make_unique<TGIFPicture>())
{
    gif_->LoadFromFile(path);
    const TGIFFrameList &frames = gif_->FrameList();
    frameCount_ = frames.FrameTotal();
    while (frameCount_ > 0 &&
           (frames.FrameAt(frameCount_ - 1)->Width() == 0 || frames.FrameAt(frameCount_ - 1)->Height() == 0))
        --frameCount_;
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
    bitmap = frame->RenderedBitmap().convertToFormat(QImage::Format_BGR888);
    frame->DropRenderedBitmap(); // each frame is shown once per slot
}
