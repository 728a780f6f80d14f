/*
 * Reads one media file as a stream of decoded frames. The constructor opens the file, picks the
 * largest video stream that is not a cover picture and FFmpeg's best audio stream, then seeks to
 * the requested start. select() discards every other stream and opens a decoder for each wanted
 * one. read() then alternates between pulling decoded frames and feeding demuxed packets until
 * both decoders have drained. Timestamps are rewritten to microseconds counted from the requested
 * start and cut at the duration limit, and in realtime mode read() waits until each frame is due.
 */
#include "platform/transcoder/FileSource.h"

#include <QStringList>

#include <thread>

extern "C" {
#include <libavutil/display.h>
}

#include <cmath>

namespace {

// The filters that show a stored picture the way its display matrix asks,
// as the ffmpeg command line turns it by default: quarter turns and mirror
// images; other angles are left as stored.
void orientationOf(const AVStream *stream, VideoParams &p)
{
    const auto *matrix =
        reinterpret_cast<const int32_t *>(av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
    if (!matrix)
        return;
    // Clockwise degrees in [0, 360).
    double turn = -std::round(av_display_rotation_get(matrix));
    // Wraps into [0, 360): -90 gives floor(-0.2475) = -1 and so 270; 450 gives 90.
    turn -= 360 * std::floor(turn / 360 + 0.9 / 360);
    if (std::fabs(turn - 90) < 1) {
        // The sign of matrix[3] chooses between the flipping and the plain transpose. Both swap
        // the sides, so width and height trade places.
        p.orientFilter = matrix[3] > 0 ? QStringLiteral("transpose=cclock_flip") : QStringLiteral("transpose=clock");
        p.orientSwapsSides = true;
    } else if (std::fabs(turn - 270) < 1) {
        p.orientFilter = matrix[3] < 0 ? QStringLiteral("transpose=clock_flip") : QStringLiteral("transpose=cclock");
        p.orientSwapsSides = true;
    } else if (std::fabs(turn - 180) < 1) {
        // At a half turn each negative diagonal entry adds a flip. Both negative gives
        // hflip,vflip, which is a plain half turn.
        QStringList flips;
        if (matrix[0] < 0)
            flips << QStringLiteral("hflip");
        if (matrix[4] < 0)
            flips << QStringLiteral("vflip");
        p.orientFilter = flips.join(u',');
    } else if (std::fabs(turn) < 1 && matrix[4] < 0) {
        p.orientFilter = QStringLiteral("vflip");
    }
}

} // namespace

FileSource::FileSource(const QString &path, const InputOptionSet &options, const std::atomic<bool> &stop)
    : stop_(stop)
{
    const AVInputFormat *format = nullptr;
    // An empty format name leaves the choice to FFmpeg's probing.
    if (!options.format.isEmpty()) {
        format = av_find_input_format(options.format.toUtf8().constData());
        if (!format)
            Fail(QStringLiteral("Unknown input format '%1'.").arg(options.format));
    }
    input_ = OpenInputFile(path, format);

    // Starting at -1 lets even a stream that reports 0×0 be chosen; on equal areas the first
    // stream wins.
    int bestArea = -1;
    for (unsigned i = 0; i < input_->nb_streams; ++i) {
        const AVStream *s = input_->streams[i];
        if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC)
            && s->codecpar->width * s->codecpar->height > bestArea) {
            bestArea = s->codecpar->width * s->codecpar->height;
            videoIndex_ = int(i);
        }
    }
    // Any negative error code becomes -1, the value the rest of the class takes as "no stream".
    audioIndex_ = av_find_best_stream(input_.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (audioIndex_ < 0)
        audioIndex_ = -1;

    // Timestamps are counted from the file's start time plus the requested start. With start_time
    // 1.4 s and a start of 10 s, the offset is 11.4 s, and a frame at 11.4 s gets pts 0.
    const int64_t fileStart = input_->start_time == AV_NOPTS_VALUE ? 0 : input_->start_time;
    startUs_ = std::max<int64_t>(options.startUs, 0);
    offsetUs_ = fileStart + startUs_;
    limitUs_ = options.durationUs;
    realtime_ = options.realtime;
    if (startUs_ > 0) {
        const int64_t target = offsetUs_;
        // A max_ts of target lands at or before it, so frames just before the start come out with
        // negative timestamps. On failure the log is taken so a later error does not carry this
        // message.
        if (avformat_seek_file(input_.get(), -1, INT64_MIN, target, target, 0) < 0)
            TakeFFmpegLog(); // not seekable: decode from the start and drop what comes before
    }
}

VideoParams FileSource::videoParams() const
{
    VideoParams p;
    if (videoIndex_ < 0)
        return p;
    AVStream *s = input_->streams[videoIndex_];
    const AVCodecContext *d = video_.decoder.get();
    // Once select has opened a decoder, its values are preferred over the container's.
    p.width = d ? d->width : s->codecpar->width;
    p.height = d ? d->height : s->codecpar->height;
    p.format = d ? d->pix_fmt : AVPixelFormat(s->codecpar->format);
    p.sampleAspect = s->codecpar->sample_aspect_ratio;
    p.frameRate = av_guess_frame_rate(input_.get(), s, nullptr);
    orientationOf(s, p);
    return p;
}

AudioParams FileSource::audioParams() const
{
    AudioParams p;
    if (audioIndex_ < 0)
        return p;
    const AVCodecParameters *c = input_->streams[audioIndex_]->codecpar;
    const AVCodecContext *d = audio_.decoder.get();
    p.sampleRate = d ? d->sample_rate : c->sample_rate;
    p.format = d ? d->sample_fmt : AVSampleFormat(c->format);
    const AVChannelLayout &layout = d ? d->ch_layout : c->ch_layout;
    // An unspecified order or a missing channel count gets the default layout for that count, with
    // at least one channel (0 channels gives mono).
    if (layout.order == AV_CHANNEL_ORDER_UNSPEC || layout.nb_channels <= 0)
        av_channel_layout_default(&p.layout, std::max(layout.nb_channels, 1));
    else
        av_channel_layout_copy(&p.layout, &layout);
    return p;
}

int64_t FileSource::durationUs() const
{
    // -1 means unknown. With 60 s of file, a 10 s start and a 20 s limit, the result is min(50,
    // 20) = 20 s; with an unknown length the limit alone is returned.
    int64_t length = -1;
    if (input_->duration != AV_NOPTS_VALUE && input_->duration > 0)
        length = std::max<int64_t>(input_->duration - startUs_, 0);
    if (limitUs_ >= 0)
        length = length < 0 ? limitUs_ : std::min(length, limitUs_);
    return length;
}

void FileSource::openDecoder(StreamState &state, int streamIndex)
{
    const AVStream *s = input_->streams[streamIndex];
    const AVCodec *codec = avcodec_find_decoder(s->codecpar->codec_id);
    if (!codec)
        Fail(QStringLiteral("No decoder for %1.").arg(QString::fromUtf8(avcodec_get_name(s->codecpar->codec_id))));
    state.decoder.reset(avcodec_alloc_context3(codec));
    if (!state.decoder)
        throw std::bad_alloc();
    Check(avcodec_parameters_to_context(state.decoder.get(), s->codecpar),
          QStringLiteral("Cannot set up the decoder"));
    // Lets the decoder read the packet timestamps in the stream's own time base.
    state.decoder->pkt_timebase = s->time_base;
    state.decoder->thread_count = CodecThreadCount;
    Check(avcodec_open2(state.decoder.get(), codec, nullptr),
          QStringLiteral("Cannot open the %1 decoder").arg(QString::fromUtf8(codec->name)));
    // Cleared so that a reopened stream is read again.
    state.done = false;
}

void FileSource::select(bool video, bool audio)
{
    // Every stream is discarded first, so the demuxer keeps only the packets of the streams opened
    // below.
    for (unsigned i = 0; i < input_->nb_streams; ++i)
        input_->streams[i]->discard = AVDISCARD_ALL;
    if (video && videoIndex_ >= 0) {
        input_->streams[videoIndex_]->discard = AVDISCARD_DEFAULT;
        openDecoder(video_, videoIndex_);
    }
    if (audio && audioIndex_ >= 0) {
        input_->streams[audioIndex_]->discard = AVDISCARD_DEFAULT;
        openDecoder(audio_, audioIndex_);
    }
}

bool FileSource::receive(StreamState &state, int streamIndex, AVFrame *frame)
{
    if (state.done)
        return false;
    const int r = avcodec_receive_frame(state.decoder.get(), frame);
    // EAGAIN means the decoder needs more packets; read() feeds one and asks again.
    if (r == AVERROR(EAGAIN))
        return false;
    if (r == AVERROR_EOF) {
        state.done = true;
        return false;
    }
    Check(r, QStringLiteral("Cannot decode"));

    const AVStream *s = input_->streams[streamIndex];
    int64_t pts = frame->best_effort_timestamp;
    int64_t ptsUs;
    // A frame without a timestamp continues from where the previous one ended, or starts at 0 if
    // it is the first.
    if (pts == AV_NOPTS_VALUE) {
        ptsUs = state.nextPts == AV_NOPTS_VALUE ? 0 : state.nextPts;
    } else {
        ptsUs = av_rescale_q(pts, s->time_base, AV_TIME_BASE_Q) - offsetUs_;
    }
    int64_t durationUs = 0;
    // Audio length comes from its sample count (1024 samples at 48000 Hz are 21333 µs); anything
    // else uses the packet duration.
    if (frame->sample_rate > 0 && frame->nb_samples > 0)
        durationUs = av_rescale(frame->nb_samples, AV_TIME_BASE, frame->sample_rate);
    else if (frame->pkt_duration > 0)
        durationUs = av_rescale_q(frame->pkt_duration, s->time_base, AV_TIME_BASE_Q);
    frame->pts = ptsUs;
    frame->pkt_duration = durationUs;
    // Kept for the next frame that arrives without a timestamp.
    state.nextPts = ptsUs + durationUs;
    // The limit is compared with the pts relative to the start, so -t counts from the requested
    // start.
    if (limitUs_ >= 0 && ptsUs >= limitUs_) {
        // Past -t: this stream is done; nothing later is read for it.
        state.done = true;
        av_frame_unref(frame);
        return false;
    }
    return true;
}

void FileSource::pace(int64_t ptsUs)
{
    if (!realtime_)
        return;
    const auto now = std::chrono::steady_clock::now();
    // The first frame anchors the clock so that it is due at once: a first pts of 2 s sets the
    // start 2 s in the past.
    if (!clockStarted_) {
        clockStarted_ = true;
        clockStart_ = now - std::chrono::microseconds(std::max<int64_t>(ptsUs, 0));
        return;
    }
    const auto due = clockStart_ + std::chrono::microseconds(ptsUs);
    // Sleeping in 5 ms steps lets a stop request end the wait within about 5 ms.
    while (!stop_ && std::chrono::steady_clock::now() < due)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

bool FileSource::read(AVFrame *frame, MediaKind &kind)
{
    for (;;) {
        // Video is asked first on every round, so a frame already decoded there is handed out
        // before audio.
        if (receive(video_, videoIndex_, frame)) {
            kind = MediaKind::Video;
            break;
        }
        if (receive(audio_, audioIndex_, frame)) {
            kind = MediaKind::Audio;
            break;
        }
        if (video_.done && audio_.done)
            return false;
        // After the input ends no packet is read; the loop only keeps asking the decoders until
        // each reports EOF.
        if (demuxEnded_)
            continue; // the decoders drain until they report their end

        const int r = av_read_frame(input_.get(), packet_.get());
        if (r < 0) {
            // End of file, or a read error that ends the input as the
            // command line treats it.
            TakeFFmpegLog();
            demuxEnded_ = true;
            // A null packet starts draining, so the decoders hand out the frames they still hold.
            if (!video_.done)
                avcodec_send_packet(video_.decoder.get(), nullptr);
            if (!audio_.done)
                avcodec_send_packet(audio_.decoder.get(), nullptr);
            continue;
        }
        // Packets of any other stream are simply released.
        StreamState *state = packet_->stream_index == videoIndex_   ? &video_
                             : packet_->stream_index == audioIndex_ ? &audio_
                                                                    : nullptr;
        // A stream already past its limit gets no more packets.
        if (state && !state->done) {
            // Damaged packets are skipped, as the command line does.
            if (avcodec_send_packet(state->decoder.get(), packet_.get()) < 0)
                TakeFFmpegLog();
        }
        av_packet_unref(packet_.get());
    }
    // The last frame's time in microseconds, kept as the reading position.
    position_ = frame->pts;
    pace(frame->pts);
    return true;
}
