#pragma once

// Small shared pieces of the FFmpeg side: owning pointers, error texts and
// opening user files through the file protocol only.

#include <QString>

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
}

struct InputContextDeleter {
    void operator()(AVFormatContext *c) const { avformat_close_input(&c); }
};
struct CodecContextDeleter {
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};
struct FilterGraphDeleter {
    void operator()(AVFilterGraph *g) const { avfilter_graph_free(&g); }
};
struct AudioFifoDeleter {
    void operator()(AVAudioFifo *f) const { av_audio_fifo_free(f); }
};

using InputContextPtr = std::unique_ptr<AVFormatContext, InputContextDeleter>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using FilterGraphPtr = std::unique_ptr<AVFilterGraph, FilterGraphDeleter>;
using AudioFifoPtr = std::unique_ptr<AVAudioFifo, AudioFifoDeleter>;

// Threads for a decoder or encoder: FFmpeg's choice, or one under
// ThreadSanitizer, which cannot see how FFmpeg's own (uninstrumented) worker
// threads synchronise.
#if defined(__SANITIZE_THREAD__)
inline constexpr int CodecThreadCount = 1;
#else
inline constexpr int CodecThreadCount = 0;
#endif

FramePtr NewFrame();
PacketPtr NewPacket();

// FFmpeg's text for an error code.
QString ErrorText(int code);

// Raises QxError with "what: <FFmpeg's text>" plus the FFmpeg log lines of
// this thread, when code is negative; returns code otherwise.
int Check(int code, const QString &what);
[[noreturn]] void Fail(const QString &message);

// The URL that makes FFmpeg treat a path as a plain file, whatever
// characters it holds (":" is an ordinary file-name character here).
QByteArray FileUrl(const QString &path);

// Opens a user file for reading with the file protocol only and reads the
// stream information. `format` may be null. Raises QxError on failure.
InputContextPtr OpenInputFile(const QString &path, const AVInputFormat *format);

// Installs the log callback that keeps FFmpeg's messages off the terminal:
// errors are collected per thread and end up in the last-error text.
void InstallFFmpegLog();
// Forgets, and returns, the error lines FFmpeg logged on this thread.
QString TakeFFmpegLog();
