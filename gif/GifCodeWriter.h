#pragma once

// What the GIF encoders share: the sub-block writer and the interlace walk.
#include "gif/GifInterlace.h"
#include "gif/GifStream.h"

#include <cstdint>

// Collects bytes into sub-blocks of at most 255 bytes, each led by its size.
class TGIFWriter {
public:
    explicit TGIFWriter(GifWriteStream &target) : target_(target) {}
    ~TGIFWriter() { Flush(); }
    void Put(uint8_t byte)
    {
        buffer_[fill_++] = byte;
        if (fill_ == 256)
            Flush();
    }
    void Flush()
    {
        if (fill_ <= 1)
            return;
        buffer_[0] = uint8_t(fill_ - 1);
        target_.Write(buffer_, fill_);
        fill_ = 1;
    }

private:
    GifWriteStream &target_;
    uint8_t buffer_[256];
    int fill_ = 1;
};

// Rows of a frame in the order they are written: top to bottom, or the four
// interlace passes.
template <typename VisitRow>
void ForEachRowInFileOrder(int height, bool interlaced, VisitRow visit)
{
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            visit(y);
        return;
    }
    for (int pass = 0; pass < kInterlacePasses; ++pass)
        for (int y = kInterlaceStart[pass]; y < height; y += kInterlaceStep[pass])
            visit(y);
}

// The run-length encoder (GifRleEncoder.cpp).
void EncodeFrameRunLength(GifWriteStream &stream, int bitsPerPixel, int colorCount, const uint8_t *pixels,
                          bool interlaced, int height, int width);
