/*
 * Builds and drives libavfilter graphs that have one buffer source and one buffer sink, and gives
 * AudioParams its copy rules and VideoParams its upright form. Video and Audio turn stream
 * parameters into the source's argument string with a 1/AV_TIME_BASE time base, so frame times are
 * read as microseconds. build then parses the caller's chain between the source labelled "in" and
 * the sink labelled "out", and configures the graph. A caller pushes frames, calls close once
 * input ends, and pulls until pull returns -1. The output getters read the sink, so they need a
 * graph that has been built.
 */
#include "platform/transcoder/FilterChain.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/pixdesc.h>
}

#include <utility>

// The layout goes through av_channel_layout_copy rather than a member copy: a custom-order layout
// owns an allocated map, and a plain copy would leave two objects whose destructors both free it.
AudioParams::AudioParams(const AudioParams &o) : sampleRate(o.sampleRate), format(o.format)
{
    av_channel_layout_copy(&layout, &o.layout);
}

AudioParams &AudioParams::operator=(const AudioParams &o)
{
    if (this != &o) {
        sampleRate = o.sampleRate;
        format = o.format;
        // The old layout is released before the copy so any map it owns is not leaked; the
        // self-check above keeps this from freeing the source's own layout.
        av_channel_layout_uninit(&layout);
        av_channel_layout_copy(&layout, &o.layout);
    }
    return *this;
}

AudioParams::~AudioParams() { av_channel_layout_uninit(&layout); }

VideoParams UprightParams(const VideoParams &stored)
{
    VideoParams shown = stored;
    // For a swapped picture the sides and the aspect both flip: a 1920x1080 stored frame with
    // sample aspect 4/3 is shown as 1080x1920 with 3/4.
    if (stored.orientSwapsSides) {
        std::swap(shown.width, shown.height);
        if (stored.sampleAspect.num > 0)
            shown.sampleAspect = AVRational{stored.sampleAspect.den, stored.sampleAspect.num};
    }
    // The orientation fields are cleared because the result already describes the turned picture.
    shown.orientFilter.clear();
    shown.orientSwapsSides = false;
    return shown;
}

FilterChain FilterChain::Video(const VideoParams &in, const QString &chain)
{
    // An unknown aspect (numerator 0) is handed to the buffer source as 1/1, so the argument
    // string always carries a ratio.
    const AVRational sar = in.sampleAspect.num > 0 ? in.sampleAspect : AVRational{1, 1};
    const QByteArray args = QStringLiteral("video_size=%1x%2:pix_fmt=%3:time_base=1/%4:pixel_aspect=%5/%6")
                                .arg(in.width)
                                .arg(in.height)
                                .arg(int(in.format))
                                .arg(AV_TIME_BASE)
                                .arg(sar.num)
                                .arg(sar.den)
                                .toUtf8();
    FilterChain f;
    f.build("buffer", args, "buffersink", chain);
    return f;
}

FilterChain FilterChain::Audio(const AudioParams &in, const QString &chain, int frameSize)
{
    char layout[256] = {};
    // The layout is written as text, such as "stereo", because the abuffer arguments take the
    // layout by name.
    av_channel_layout_describe(&in.layout, layout, sizeof layout);
    const QByteArray args = QStringLiteral("time_base=1/%1:sample_rate=%2:sample_fmt=%3:channel_layout=%4")
                                .arg(AV_TIME_BASE)
                                .arg(in.sampleRate)
                                .arg(QString::fromUtf8(av_get_sample_fmt_name(in.format)))
                                .arg(QString::fromUtf8(layout))
                                .toUtf8();
    FilterChain f;
    f.build("abuffer", args, "abuffersink", chain);
    // This is set after build because it needs the sink context, which only exists once the graph
    // is made.
    if (frameSize > 0)
        av_buffersink_set_frame_size(f.sink_, unsigned(frameSize));
    return f;
}

void FilterChain::build(const char *sourceName, const QByteArray &sourceArgs, const char *sinkName,
                        const QString &chain)
{
    graph_.reset(avfilter_graph_alloc());
    if (!graph_)
        throw std::bad_alloc();
    // One thread keeps all filtering on the calling thread.
    graph_->nb_threads = 1;
    Check(avfilter_graph_create_filter(&source_, avfilter_get_by_name(sourceName), "in",
                                       sourceArgs.constData(), nullptr, graph_.get()),
          QStringLiteral("Cannot create the filter source"));
    Check(avfilter_graph_create_filter(&sink_, avfilter_get_by_name(sinkName), "out", nullptr,
                                       nullptr, graph_.get()),
          QStringLiteral("Cannot create the filter sink"));

    // The lists name the chain's open ends: "outputs" is the source's pad labelled "in", which the
    // chain's first filter reads, and "inputs" is the sink labelled "out".
    AVFilterInOut *outputs = avfilter_inout_alloc();
    AVFilterInOut *inputs = avfilter_inout_alloc();
    outputs->name = av_strdup("in");
    outputs->filter_ctx = source_;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = sink_;
    const int parsed = avfilter_graph_parse_ptr(graph_.get(), chain.toUtf8().constData(), &inputs,
                                                &outputs, nullptr);
    // What parsing left in the lists is freed before its result is checked, so a failed parse does
    // not leave them allocated.
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    Check(parsed, QStringLiteral("Invalid filter \"%1\"").arg(chain));
    Check(avfilter_graph_config(graph_.get(), nullptr),
          QStringLiteral("Cannot set up the filter \"%1\"").arg(chain));
}

void FilterChain::push(AVFrame *frame)
{
    // Without AV_BUFFERSRC_FLAG_KEEP_REF the source takes the frame's buffers; the unref then
    // hands the frame back empty in every case.
    Check(av_buffersrc_add_frame_flags(source_, frame, 0),
          QStringLiteral("Cannot filter a frame"));
    av_frame_unref(frame);
}

void FilterChain::close(int64_t ptsUs)
{
    // Only the first call ends the input. AV_BUFFERSRC_FLAG_PUSH runs the graph at once, so
    // pending frames reach the sink.
    if (closed_)
        return;
    closed_ = true;
    Check(av_buffersrc_close(source_, ptsUs, AV_BUFFERSRC_FLAG_PUSH),
          QStringLiteral("Cannot end the filter input"));
}

int FilterChain::pull(AVFrame *frame)
{
    // Return codes are mapped as follows: EAGAIN gives 0, end of stream gives -1, and any other
    // error goes through Check. The -1 after that is reached only if Check returns.
    const int r = av_buffersink_get_frame(sink_, frame);
    if (r >= 0)
        return 1;
    if (r == AVERROR(EAGAIN))
        return 0;
    if (r == AVERROR_EOF)
        return -1;
    Check(r, QStringLiteral("Cannot filter a frame"));
    return -1;
}

AVRational FilterChain::outputTimeBase() const { return av_buffersink_get_time_base(sink_); }
int FilterChain::outputWidth() const { return av_buffersink_get_w(sink_); }
int FilterChain::outputHeight() const { return av_buffersink_get_h(sink_); }
AVPixelFormat FilterChain::outputPixelFormat() const
{
    return AVPixelFormat(av_buffersink_get_format(sink_));
}
