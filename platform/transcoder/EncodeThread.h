#pragma once

// One encoder run on a thread of its own: while it codes a picture, the
// task's thread asks for, converts and muxes the next ones. Frames go in and
// packets come out in order, exactly as from the encoder called in place.

#include "platform/transcoder/EncoderInputLayout.h"
#include "platform/transcoder/FFCommon.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

class EncodeThread {
public:
    // The encoder must be open and is used by this thread alone until the
    // object is gone. At most `depth` pictures wait for it: a frame that
    // repeats the picture queued before it (as the frame-rate conversion
    // repeats a held picture) shares its buffer and is not counted, so a
    // slideshow's held frames are all queued at once and the next picture is
    // made while they are coded.
    // With `arrangeInput` the pictures are handed over in the encoder's own
    // layout where that spares it a copy (see EncoderInputLayout).
    explicit EncodeThread(AVCodecContext *encoder, bool arrangeInput = false, int depth = 1);
    // Stops after the frame being coded; what has not been coded is dropped.
    ~EncodeThread();
    EncodeThread(const EncodeThread &) = delete;
    EncodeThread &operator=(const EncodeThread &) = delete;

    // Hands the frame's references over (the frame is left blank); null ends
    // the stream. Waits while `depth` frames wait. Raises the encoder's
    // failure, once it has happened.
    void send(AVFrame *frame);
    // Moves the next coded packet into `packet`: false when none is ready or,
    // with `wait`, once the stream has ended and every packet was taken.
    bool receive(AVPacket *packet, bool wait);

private:
    AVCodecContext *encoder_;
    const size_t depth_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<FramePtr> frames_;   // null: the end of the stream
    size_t pictures_ = 0;           // frames queued that do not repeat the one before
    std::deque<PacketPtr> packets_;
    bool ended_ = false;            // the encoder gave its last packet
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::unique_ptr<EncoderInputLayout> layout_; // used by the thread alone
    std::thread thread_;

    void run();
    void code(AVFrame *frame);
    void rethrowFailure();
};
