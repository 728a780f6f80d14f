#pragma once

// Encoders of the MPEG-1/2/4 and H.263 kind code a picture in place only when
// its rows lie as in their own pictures (wider than the picture, for the
// borders their motion search reads); any other picture they copy first, at
// every frame. A held picture, which the frame-rate conversion repeats for
// many frames, is copied once into that layout instead, and every repeat goes
// in as it is. The layout is found by trying the likely ones on the first
// pictures: an encoder keeps a reference to a picture it codes in place.
// Which pictures reach the encoder does not change, so neither do the packets.

#include "platform/transcoder/FFCommon.h"

#include <vector>

class EncoderInputLayout {
public:
    // Nothing is rearranged but 8-bit 4:2:0 pictures whose sides are whole
    // macroblocks: no other is ever coded in place.
    static bool Applies(const AVCodecContext *encoder);
    explicit EncoderInputLayout(const AVCodecContext *encoder);
    ~EncoderInputLayout();
    EncoderInputLayout(const EncoderInputLayout &) = delete;
    EncoderInputLayout &operator=(const EncoderInputLayout &) = delete;

    // The frame to hand to the encoder for `frame`: the same picture and
    // properties, in the encoder's layout when it is known or being tried.
    FramePtr Arrange(FramePtr frame);
    // Call once the encoder has taken the arranged frame and the caller has
    // let go of it: learns whether the encoder coded it in place.
    void Taken();

private:
    int width_, height_;
    std::vector<int> candidates_; // luma row lengths still to try, likeliest first
    int known_ = 0;               // the row length the encoder takes in place
    bool gaveUp_ = false;
    bool trying_ = false;         // the last copy tries candidates_.front()
    int64_t framesTaken_ = 0;
    FramePtr arranged_;           // the current picture in the encoder's layout
    AVBufferRef *source_ = nullptr; // the picture arranged_ was copied from
    AVBufferPool *pool_ = nullptr;
    size_t poolBufferBytes_ = 0;

    FramePtr copyInto(const AVFrame *frame, int rowLength);
};
