#pragma once

// A task input as the conversion loop sees it: decoded video and audio frames
// with times in microseconds counted from the input's start point (after -ss).

#include "platform/transcoder/FilterChain.h"

#include <cstdint>

enum class MediaKind { Video, Audio };

class MediaSource {
public:
    virtual ~MediaSource() = default;

    virtual bool hasVideo() const = 0;
    virtual bool hasAudio() const = 0;
    virtual VideoParams videoParams() const = 0;
    virtual AudioParams audioParams() const = 0;
    // Length after -ss and -t, microseconds; -1 when unknown.
    virtual int64_t durationUs() const = 0;
    // Length limit from -t, microseconds; -1 when none.
    virtual int64_t limitUs() const = 0;
    // Chooses the kinds read() delivers.
    virtual void select(bool video, bool audio) = 0;
    // The next frame of a selected kind; false at the end. A video frame's
    // duration (microseconds) is in frame->pkt_duration, 0 when unknown.
    virtual bool read(AVFrame *frame, MediaKind &kind) = 0;
    // Read once more after a stop: a frame handler learns of the stop only
    // when asked, and ends the stream itself.
    virtual bool asksAfterStop() const { return false; }
    // Time of the last frame read, microseconds (for interleaving inputs).
    int64_t position() const { return position_; }

protected:
    int64_t position_ = 0;
};
