#pragma once

// One filter graph with a single input and a single output, fed and drained
// by the conversion loop. Input times are in microseconds.

#include "platform/transcoder/FFCommon.h"

#include <QString>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/pixfmt.h>
#include <libavutil/samplefmt.h>
}

struct VideoParams {
    int width = 0;
    int height = 0;
    AVPixelFormat format = AV_PIX_FMT_NONE;
    AVRational sampleAspect{0, 1};
    AVRational frameRate{0, 1}; // 0/1 when unknown
    // Filters that turn the stored picture upright (a phone's portrait video
    // is stored sideways with a rotation to show it at); empty when upright.
    QString orientFilter;
    bool orientSwapsSides = false; // the upright picture is height × width
};

// The picture as shown once orientFilter has turned it upright.
VideoParams UprightParams(const VideoParams &stored);

struct AudioParams {
    int sampleRate = 0;
    AVSampleFormat format = AV_SAMPLE_FMT_NONE;
    AVChannelLayout layout{};

    AudioParams() = default;
    AudioParams(const AudioParams &o);
    AudioParams &operator=(const AudioParams &o);
    ~AudioParams();
};

class FilterChain {
public:
    // chain: filter description between the source and the sink ("null"/"anull" for none).
    static FilterChain Video(const VideoParams &in, const QString &chain);
    // frameSize > 0 makes every output frame but the last that many samples long.
    static FilterChain Audio(const AudioParams &in, const QString &chain, int frameSize = 0);

    FilterChain() = default;
    FilterChain(FilterChain &&) = default;
    FilterChain &operator=(FilterChain &&) = default;

    bool valid() const { return graph_ != nullptr; }
    // Hands a frame to the graph (the frame is left empty).
    void push(AVFrame *frame);
    // Ends the input at the given time (microseconds).
    void close(int64_t ptsUs);
    // 1: a frame was taken, 0: the graph needs more input, -1: the graph has ended.
    int pull(AVFrame *frame);

    AVRational outputTimeBase() const;
    int outputWidth() const;
    int outputHeight() const;
    AVPixelFormat outputPixelFormat() const;

private:
    FilterGraphPtr graph_;
    AVFilterContext *source_ = nullptr;
    AVFilterContext *sink_ = nullptr;
    bool closed_ = false;

    void build(const char *sourceName, const QByteArray &sourceArgs, const char *sinkName,
               const QString &chain);
};
