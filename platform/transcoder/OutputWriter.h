#pragma once

// The output of a task: picks the codecs (the container's defaults unless the
// options name them), fits sample rates, channel counts and sizes to what the
// container and encoders accept, turns the video into constant frame rate and
// encodes and muxes (the video encoder on a thread of its own). Video frames are delivered to a frame sink instead of a
// file for frame-output adapters.

#include "platform/transcoder/EncodeThread.h"
#include "platform/transcoder/FilterChain.h"
#include "platform/transcoder/OptionText.h"

#include <functional>
#include <optional>

struct OutputFormatContextDeleter {
    void operator()(AVFormatContext *c) const;
};

class OutputWriter {
public:
    // Receives every output frame (after -r and -pix_fmt) instead of a file,
    // then null once at the end; may raise to fail the task.
    using FrameSink = std::function<void(const AVFrame *frame)>;

    // videoIn / audioIn: what the task's sources deliver (empty when none).
    OutputWriter(const QString &fileName, const OutputOptionSet &options,
                 const std::optional<VideoParams> &videoIn, const std::optional<AudioParams> &audioIn,
                 FrameSink frameSink = {});
    ~OutputWriter();

    bool hasVideo() const { return videoEncoderOrSink_; }
    bool hasAudio() const { return audioEncoder_ != nullptr; }
    // The frame format video and audio must arrive in.
    const VideoParams &videoInput() const { return videoIn_; }
    const AudioParams &audioTarget() const { return audioTarget_; }

    // Writes the header; call once, before the first frame.
    void start();
    // A video frame in videoInput()'s format, time in microseconds.
    void writeVideo(AVFrame *frame);
    // Audio in audioTarget()'s format; its samples follow the ones written before.
    void writeAudio(AVFrame *frame);
    void writeSilence(int64_t samples);
    int64_t audioSamples() const { return audioSamples_; }
    // Flushes everything; the video ends at videoEndUs.
    void finish(int64_t videoEndUs);
    // Closes without finishing and removes the file.
    void abandon();

    int64_t videoFrames() const { return videoFrames_; }
    int64_t bytesWritten() const;
    int64_t timeWrittenUs() const { return timeWrittenUs_; }

private:
    QString fileName_;
    std::unique_ptr<AVFormatContext, OutputFormatContextDeleter> output_;
    CodecContextPtr videoEncoder_;
    // Codes the pictures while this thread makes the next ones; gone before the encoder.
    std::unique_ptr<EncodeThread> videoCoder_;
    CodecContextPtr audioEncoder_;
    AVStream *videoStream_ = nullptr;
    AVStream *audioStream_ = nullptr;
    bool videoEncoderOrSink_ = false;
    FrameSink frameSink_;
    FilterChain videoChain_;
    VideoParams videoIn_;
    AudioParams audioTarget_;
    AudioFifoPtr fifo_;
    int audioFrameSize_ = 0;
    int64_t audioSamples_ = 0;   // samples written into the fifo
    int64_t audioEncoded_ = 0;   // samples handed to the encoder
    int64_t videoFrames_ = 0;
    int64_t timeWrittenUs_ = 0;
    int64_t finalBytes_ = 0;
    bool started_ = false;
    bool fileOpen_ = false;
    FramePtr work_ = NewFrame();
    PacketPtr packet_ = NewPacket();

    void setUpVideo(const OutputOptionSet &options, const VideoParams &in, const AVCodec *codec);
    void setUpAudio(const OutputOptionSet &options, const AudioParams &in, const AVCodec *codec);
    void drainVideoChain();
    void encodeVideo(AVFrame *frame);
    void encodeAudioFromFifo(bool flush);
    void encode(AVCodecContext *encoder, AVStream *stream, AVFrame *frame);
    void writeCodedVideo(bool waitForEnd);
    void writePacket(AVCodecContext *encoder, AVStream *stream, AVPacket *packet);
};
