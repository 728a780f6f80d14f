#include "platform/transcoder/EncoderInputLayout.h"

#include <algorithm>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace {

// The encoders' pictures reach past each side by a macroblock.
constexpr int Border = 16;
// Start and row alignment of the pictures made here: the widest any SIMD
// code of the encoders asks for.
constexpr int Alignment = 64;

// The row lengths a picture buffer of `width` gets when both its luma and its
// half-width chroma rows must be multiples of `align`: the width is raised by
// its lowest set bit until they are.
int AlignedRowLength(int width, int align)
{
    int w = (width + 15) & ~15;
    while (w % align || (w / 2) % align)
        w += w & -w;
    return w;
}

} // namespace

bool EncoderInputLayout::Applies(const AVCodecContext *encoder)
{
    return encoder->pix_fmt == AV_PIX_FMT_YUV420P && encoder->width % 16 == 0 && encoder->height % 16 == 0 &&
           encoder->width > 0 && encoder->height > 0;
}

EncoderInputLayout::EncoderInputLayout(const AVCodecContext *encoder)
    : width_(encoder->width), height_(encoder->height)
{
    for (int align : {64, 32, 16}) {
        const int length = AlignedRowLength(width_ + 2 * Border, align);
        if (std::find(candidates_.begin(), candidates_.end(), length) == candidates_.end())
            candidates_.push_back(length);
    }
}

EncoderInputLayout::~EncoderInputLayout()
{
    av_buffer_unref(&source_);
    arranged_.reset();
    av_buffer_pool_uninit(&pool_); // freed once the encoder lets go of its last copy
}

FramePtr EncoderInputLayout::copyInto(const AVFrame *frame, int rowLength)
{
    const int chromaLength = rowLength / 2;
    const size_t lumaBytes = size_t(rowLength) * size_t(height_);
    const size_t chromaBytes = size_t(chromaLength) * size_t(height_ / 2);
    const size_t bytes = lumaBytes + 2 * chromaBytes + Alignment;
    // Pooled: a stream of distinct pictures reuses the copies' memory.
    if (!pool_ || poolBufferBytes_ != bytes) {
        av_buffer_pool_uninit(&pool_);
        pool_ = av_buffer_pool_init(bytes, nullptr);
        poolBufferBytes_ = bytes;
    }
    FramePtr out = NewFrame();
    out->buf[0] = pool_ ? av_buffer_pool_get(pool_) : nullptr;
    if (!out->buf[0])
        throw std::bad_alloc();
    uint8_t *base = out->buf[0]->data;
    base += (Alignment - reinterpret_cast<uintptr_t>(base) % Alignment) % Alignment;
    out->data[0] = base;
    out->data[1] = base + lumaBytes;
    out->data[2] = base + lumaBytes + chromaBytes;
    out->linesize[0] = rowLength;
    out->linesize[1] = out->linesize[2] = chromaLength;
    out->width = width_;
    out->height = height_;
    out->format = AV_PIX_FMT_YUV420P;
    for (int plane = 0; plane < 3; ++plane) {
        const int w = plane ? width_ / 2 : width_, h = plane ? height_ / 2 : height_;
        av_image_copy_plane(out->data[plane], out->linesize[plane], frame->data[plane], frame->linesize[plane], w, h);
    }
    return out;
}

FramePtr EncoderInputLayout::Arrange(FramePtr frame)
{
    if (gaveUp_ || !frame->buf[0] || frame->format != AV_PIX_FMT_YUV420P || frame->width != width_ ||
        frame->height != height_)
        return frame;
    const bool repeat = source_ && frame->buf[0]->buffer == source_->buffer;
    if (!repeat) {
        // Held, the source cannot be freed and its buffer's address come back
        // for another picture.
        av_buffer_unref(&source_);
        arranged_.reset();
        trying_ = false;
        if (known_ == 0 && candidates_.empty()) {
            gaveUp_ = true;
            return frame;
        }
        trying_ = known_ == 0;
        arranged_ = copyInto(frame.get(), trying_ ? candidates_.front() : known_);
        source_ = av_buffer_ref(frame->buf[0]);
        if (!source_)
            throw std::bad_alloc();
    }
    FramePtr out = NewFrame();
    Check(av_frame_ref(out.get(), arranged_.get()), QStringLiteral("Cannot encode"));
    Check(av_frame_copy_props(out.get(), frame.get()), QStringLiteral("Cannot encode"));
    return out;
}

void EncoderInputLayout::Taken()
{
    // The encoder sets its layout up on its first frame, which it always
    // copies: the try is told by the next.
    if (++framesTaken_ == 1 || !trying_ || !arranged_)
        return;
    trying_ = false;
    // The encoder holds the picture it codes in place until the next one.
    if (av_buffer_get_ref_count(arranged_->buf[0]) > 1)
        known_ = candidates_.front();
    else
        candidates_.erase(candidates_.begin());
}
