#pragma once

// A media file as a task input: demuxes and decodes the chosen streams,
// seeking for -ss and stopping at -t as the ffmpeg command line does.

#include "platform/transcoder/MediaSource.h"
#include "platform/transcoder/OptionText.h"

#include <atomic>
#include <chrono>

class FileSource final : public MediaSource {
public:
    FileSource(const QString &path, const InputOptionSet &options, const std::atomic<bool> &stop);

    bool hasVideo() const override { return videoIndex_ >= 0; }
    bool hasAudio() const override { return audioIndex_ >= 0; }
    VideoParams videoParams() const override;
    AudioParams audioParams() const override;
    int64_t durationUs() const override;
    int64_t limitUs() const override { return limitUs_; }
    void select(bool video, bool audio) override;
    bool read(AVFrame *frame, MediaKind &kind) override;

private:
    struct StreamState {
        CodecContextPtr decoder;
        bool done = true;
        int64_t nextPts = AV_NOPTS_VALUE; // for frames without a time
    };

    InputContextPtr input_;
    int videoIndex_ = -1;
    int audioIndex_ = -1;
    StreamState video_;
    StreamState audio_;
    PacketPtr packet_ = NewPacket();
    bool demuxEnded_ = false;
    int64_t offsetUs_ = 0; // file time of the input's start point
    int64_t limitUs_ = -1;
    int64_t startUs_ = 0;
    bool realtime_ = false;
    const std::atomic<bool> &stop_;
    std::chrono::steady_clock::time_point clockStart_;
    bool clockStarted_ = false;

    bool receive(StreamState &state, int streamIndex, AVFrame *frame);
    void openDecoder(StreamState &state, int streamIndex);
    void pace(int64_t ptsUs);
};
