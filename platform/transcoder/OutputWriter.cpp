/*
 * Builds and drives one output of a task. It is either a file muxed by libavformat, with a video
 * and/or an audio encoder, or, when a frame sink is given, a chain of raw video frames handed to
 * the sink with no file at all. The constructor chooses codecs and opens encoders. start() opens
 * the file, writes the header and starts the video encoding thread, so it must come before any
 * video write that reaches an encoder. writeVideo, writeAudio and writeSilence feed frames,
 * finish() flushes everything and writes the trailer, and abandon() drops the output. Video passes
 * through a FilterChain and then an EncodeThread. Audio collects in a FIFO and is cut into
 * encoder-sized frames, and both paths advance timeWrittenUs_.
 */
#include "platform/transcoder/OutputWriter.h"

#include <QFile>

#include <array>
#include <cstdlib>

extern "C" {
#include <libavutil/avstring.h>
#include <libavutil/pixdesc.h>
}

void OutputFormatContextDeleter::operator()(AVFormatContext *c) const
{
    // Only formats that own a file have their pb closed here; avformat_free_context is then called
    // even for a null context.
    if (c && c->pb && !(c->oformat->flags & AVFMT_NOFILE))
        avio_closep(&c->pb);
    avformat_free_context(c);
}

namespace {

// A name is tried first as an encoder name and then as a codec name, whose default encoder is
// used. An empty name uses the container's guessed codec. Any result of the wrong media type
// fails.
const AVCodec *FindEncoder(const QString &name, AVCodecID guessed, AVMediaType type)
{
    const AVCodec *codec = nullptr;
    if (!name.isEmpty()) {
        codec = avcodec_find_encoder_by_name(name.toUtf8().constData());
        if (!codec) {
            const AVCodecDescriptor *d = avcodec_descriptor_get_by_name(name.toUtf8().constData());
            if (d)
                codec = avcodec_find_encoder(d->id);
        }
        if (!codec)
            Fail(QStringLiteral("Unknown encoder '%1'.").arg(name));
    } else {
        codec = avcodec_find_encoder(guessed);
        if (!codec)
            Fail(QStringLiteral("No encoder for %1.").arg(QString::fromUtf8(avcodec_get_name(guessed))));
    }
    if (codec->type != type)
        Fail(QStringLiteral("Encoder '%1' is of the wrong kind.").arg(QString::fromUtf8(codec->name)));
    return codec;
}

AVPixelFormat ChoosePixelFormat(const AVCodec *codec, AVPixelFormat in)
{
    // A null codec means the frame-sink path, which keeps the input format here.
    if (!codec || !codec->pix_fmts)
        return in;
    // Prefer 4:2:0, which every player decodes.
    for (const AVPixelFormat *p = codec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p)
        if (*p == AV_PIX_FMT_YUV420P)
            return *p;
    // With 4:2:0 absent, the codec's format nearest the input is chosen, with alpha loss not
    // counted (the 0).
    return avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, in, 0, nullptr);
}

// The list ends with 0 and must hold at least one rate. Ties go to the higher rate: for 33075
// against 44100 and 22050, both are 11025 away, so 44100 wins.
int NearestOf(int wanted, const int *list)
{
    int best = list[0];
    for (const int *r = list; *r; ++r)
        if (std::abs(*r - wanted) < std::abs(best - wanted)
            || (std::abs(*r - wanted) == std::abs(best - wanted) && *r > best))
            best = *r;
    return best;
}

// The sizes H.263 can code.
constexpr std::array<std::array<int, 2>, 5> H263Sizes{{{128, 96}, {176, 144}, {352, 288}, {704, 576}, {1408, 1152}}};

bool IsH263Size(int w, int h)
{
    for (const auto &s : H263Sizes)
        if (s[0] == w && s[1] == h)
            return true;
    return false;
}

// Nearness is by pixel area, and the first size wins ties. For 1280x720 (921600) the gaps are
// 516096 to 704x576 and 700416 to 1408x1152, so 704x576 is chosen.
std::array<int, 2> NearestH263Size(int w, int h)
{
    std::array<int, 2> best = H263Sizes[0];
    int64_t bestDiff = INT64_MAX;
    for (const auto &s : H263Sizes) {
        const int64_t diff = std::llabs(int64_t(s[0]) * s[1] - int64_t(w) * h);
        if (diff < bestDiff) {
            bestDiff = diff;
            best = s;
        }
    }
    return best;
}

bool IsCoverArtCodec(AVCodecID id) { return id == AV_CODEC_ID_PNG || id == AV_CODEC_ID_MJPEG; }

// Encoders that can only share a picture out by slices (MPEG-4 part 2 and the
// other MPEG-1/2/H.263 kin) copy their whole coding state per slice thread:
// about 7 MB a thread at 720p, one thread per core and one more. They run in
// one thread, which keeps the memory of a slideshow below the ffmpeg tool's
// plus the window's: the encoder has a thread of its own beside the task's,
// and the other core reads, converts and muxes meanwhile.
bool SliceThreadedOnly(const AVCodec *codec)
{
    return (codec->capabilities & AV_CODEC_CAP_SLICE_THREADS) &&
           !(codec->capabilities & (AV_CODEC_CAP_FRAME_THREADS | AV_CODEC_CAP_OTHER_THREADS));
}

} // namespace

OutputWriter::OutputWriter(const QString &fileName, const OutputOptionSet &options,
                           const std::optional<VideoParams> &videoIn,
                           const std::optional<AudioParams> &audioIn, FrameSink frameSink)
    : fileName_(fileName), frameSink_(std::move(frameSink))
{
    // In frame-sink mode only video is set up: audio is never encoded, and a named video codec
    // must be rawvideo. setUpVideo gets a null codec, so it builds just the filter chain.
    if (frameSink_) {
        if (videoIn && !options.noVideo) {
            const AVCodec *codec = options.videoCodec.isEmpty()
                                       ? nullptr
                                       : FindEncoder(options.videoCodec, AV_CODEC_ID_NONE, AVMEDIA_TYPE_VIDEO);
            if (codec && codec->id != AV_CODEC_ID_RAWVIDEO)
                Fail(QStringLiteral("The frame output takes raw video only."));
            setUpVideo(options, *videoIn, nullptr);
        }
        return;
    }

    AVFormatContext *raw = nullptr;
    const QByteArray name = fileName.toUtf8();
    // The container comes from -f when given; otherwise it is guessed from the file name.
    avformat_alloc_output_context2(&raw, nullptr,
                                   options.format.isEmpty() ? nullptr : options.format.toUtf8().constData(),
                                   name.constData());
    if (!raw)
        Fail(options.format.isEmpty()
                 ? QStringLiteral("Cannot find an output format for \"%1\".").arg(fileName)
                 : QStringLiteral("Unknown output format '%1'.").arg(options.format));
    output_.reset(raw);

    if (videoIn && !options.noVideo) {
        const AVCodecID guessed = av_guess_codec(raw->oformat, nullptr, name.constData(), nullptr, AVMEDIA_TYPE_VIDEO);
        // A video stream is made only when -c:v names a codec or the container guesses one that is
        // not PNG or MJPEG. Otherwise videoEncoderOrSink_ stays false and writeVideo discards
        // every frame.
        if (!options.videoCodec.isEmpty() || (guessed != AV_CODEC_ID_NONE && !IsCoverArtCodec(guessed)))
            setUpVideo(options, *videoIn, FindEncoder(options.videoCodec, guessed, AVMEDIA_TYPE_VIDEO));
    }
    if (audioIn && !options.noAudio) {
        const AVCodecID guessed = av_guess_codec(raw->oformat, nullptr, name.constData(), nullptr, AVMEDIA_TYPE_AUDIO);
        if (!options.audioCodec.isEmpty() || guessed != AV_CODEC_ID_NONE)
            setUpAudio(options, *audioIn, FindEncoder(options.audioCodec, guessed, AVMEDIA_TYPE_AUDIO));
    }
}

OutputWriter::~OutputWriter() = default;

void OutputWriter::setUpVideo(const OutputOptionSet &options, const VideoParams &in, const AVCodec *codec)
{
    videoIn_ = in;
    AVRational rate{options.rateNum, options.rateDen};
    // The rate comes from -r first, then the input's rate, then 25/1.
    if (rate.num <= 0)
        rate = in.frameRate.num > 0 && in.frameRate.den > 0 ? in.frameRate : AVRational{25, 1};
    // MPEG-4 cannot code a time base denominator above 65535, so av_reduce finds the nearest
    // fraction whose terms both fit.
    if (codec && codec->id == AV_CODEC_ID_MPEG4 && rate.den > 65535)
        av_reduce(&rate.num, &rate.den, rate.num, rate.den, 65535);

    AVPixelFormat pixelFormat = options.pixelFormat.isEmpty()
                                    ? ChoosePixelFormat(codec, in.format)
                                    : av_get_pix_fmt(options.pixelFormat.toUtf8().constData());
    // The frame sink gets BGR24 unless -pix_fmt names a format.
    if (frameSink_ && options.pixelFormat.isEmpty())
        pixelFormat = AV_PIX_FMT_BGR24;

    QStringList head;
    if (!options.videoFilter.isEmpty())
        head << options.videoFilter;
    if (options.width > 0)
        head << QStringLiteral("scale=%1:%2").arg(options.width).arg(options.height);
    // fps and format always come last, after -vf and -s, so the encoder or sink sees a constant
    // rate in the chosen pixel format.
    const QString tail = QStringLiteral("fps=fps=%1/%2,format=pix_fmts=%3")
                             .arg(rate.num)
                             .arg(rate.den)
                             .arg(QString::fromUtf8(av_get_pix_fmt_name(pixelFormat)));
    auto build = [&](const QStringList &filters) {
        QStringList all = filters;
        all << tail;
        videoChain_ = FilterChain::Video(in, all.join(u','));
    };
    build(head);
    // The first build measures the size the filters produce; for H.263 the chain is built again
    // with a scale to a legal size appended after the user's filters.
    if (codec && (codec->id == AV_CODEC_ID_H263) && !IsH263Size(videoChain_.outputWidth(), videoChain_.outputHeight())) {
        // H.263 codes five sizes only: scale to the nearest one rather than fail.
        const auto size = NearestH263Size(videoChain_.outputWidth(), videoChain_.outputHeight());
        build(head + QStringList{QStringLiteral("scale=%1:%2").arg(size[0]).arg(size[1])});
    }
    // Set even with no codec, so the frame sink also receives the chain's output.
    videoEncoderOrSink_ = true;
    if (!codec)
        return;

    videoEncoder_.reset(avcodec_alloc_context3(codec));
    if (!videoEncoder_)
        throw std::bad_alloc();
    AVCodecContext *e = videoEncoder_.get();
    e->width = videoChain_.outputWidth();
    e->height = videoChain_.outputHeight();
    e->pix_fmt = videoChain_.outputPixelFormat();
    // With the time base at 1/rate, consecutive frames differ by one in pts.
    e->time_base = av_inv_q(rate);
    e->framerate = rate;
    // An unknown sample aspect is passed as 0/1.
    e->sample_aspect_ratio = in.sampleAspect.num > 0 ? in.sampleAspect : AVRational{0, 1};
    if (options.videoBitRate > 0)
        e->bit_rate = options.videoBitRate;
    if (options.qscale >= 0) {
        e->flags |= AV_CODEC_FLAG_QSCALE;
        // FF_QP2LAMBDA turns the quantiser scale into lambda units, so -qscale 2 becomes 2 *
        // FF_QP2LAMBDA.
        e->global_quality = int(FF_QP2LAMBDA * options.qscale);
    }
    if (output_->oformat->flags & AVFMT_GLOBALHEADER)
        e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    e->thread_count = SliceThreadedOnly(codec) ? 1 : CodecThreadCount;
    Check(avcodec_open2(e, codec, nullptr),
          QStringLiteral("Cannot open the %1 encoder").arg(QString::fromUtf8(codec->name)));

    videoStream_ = avformat_new_stream(output_.get(), nullptr);
    if (!videoStream_)
        throw std::bad_alloc();
    Check(avcodec_parameters_from_context(videoStream_->codecpar, e), QStringLiteral("Cannot set up the video stream"));
    // The muxer may change the stream's time base when the header is written, which is why
    // writePacket rescales every packet.
    videoStream_->time_base = e->time_base;
    videoStream_->avg_frame_rate = rate;
    videoStream_->r_frame_rate = rate;
    videoStream_->sample_aspect_ratio = e->sample_aspect_ratio;
}

void OutputWriter::setUpAudio(const OutputOptionSet &options, const AudioParams &in, const AVCodec *codec)
{
    const QByteArray container = output_->oformat->name;
    // The rate comes from -ar or the input and is then snapped to the codec's list. FLV and SWF
    // with these codecs allow only the three rates shown. AMR-NB is forced to 8000 Hz mono.
    int rate = options.sampleRate > 0 ? options.sampleRate : in.sampleRate;
    int channels = options.channels > 0 ? options.channels : in.layout.nb_channels;
    if (codec->supported_samplerates)
        rate = NearestOf(rate, codec->supported_samplerates);
    if ((container == "flv" || container == "swf")
        && (codec->id == AV_CODEC_ID_MP3 || codec->id == AV_CODEC_ID_ADPCM_SWF
            || codec->id == AV_CODEC_ID_PCM_S16LE || codec->id == AV_CODEC_ID_PCM_U8)) {
        static const int flashRates[] = {44100, 22050, 11025, 0};
        rate = NearestOf(rate, flashRates);
    }
    if (codec->id == AV_CODEC_ID_AMR_NB) {
        rate = 8000;
        channels = 1;
    }

    audioTarget_.sampleRate = rate;
    av_channel_layout_uninit(&audioTarget_.layout);
    // The layout chosen is the one with exactly the wanted channel count, else the largest with
    // fewer channels, else the codec's first. For 6 wanted from mono and stereo, stereo is chosen;
    // for 1 wanted from stereo only, stereo is chosen.
    if (codec->ch_layouts) {
        const AVChannelLayout *chosen = nullptr;
        for (const AVChannelLayout *l = codec->ch_layouts; l->nb_channels; ++l) {
            if (l->nb_channels == channels) {
                chosen = l;
                break;
            }
            if (l->nb_channels < channels && (!chosen || l->nb_channels > chosen->nb_channels))
                chosen = l;
        }
        av_channel_layout_copy(&audioTarget_.layout, chosen ? chosen : codec->ch_layouts);
    } else {
        av_channel_layout_default(&audioTarget_.layout, channels);
    }
    audioTarget_.format = in.format;
    // The input's sample format is kept when the codec takes it, else the codec's first is used.
    if (codec->sample_fmts) {
        audioTarget_.format = codec->sample_fmts[0];
        for (const AVSampleFormat *f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
            if (*f == in.format)
                audioTarget_.format = *f;
    }

    audioEncoder_.reset(avcodec_alloc_context3(codec));
    if (!audioEncoder_)
        throw std::bad_alloc();
    AVCodecContext *e = audioEncoder_.get();
    e->sample_rate = rate;
    e->sample_fmt = audioTarget_.format;
    av_channel_layout_copy(&e->ch_layout, &audioTarget_.layout);
    e->time_base = AVRational{1, rate};
    // -qscale is the pictures' quality (as the command line reads it), not the sound's.
    if (options.audioBitRate > 0)
        e->bit_rate = options.audioBitRate;
    if (output_->oformat->flags & AVFMT_GLOBALHEADER)
        e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Check(avcodec_open2(e, codec, nullptr),
          QStringLiteral("Cannot open the %1 encoder").arg(QString::fromUtf8(codec->name)));
    // Encoders that report a fixed frame size get it. Those with a variable frame size, or none
    // reported, get chunks of 1024 samples.
    audioFrameSize_ = (codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) || e->frame_size <= 0 ? 1024 : e->frame_size;

    audioStream_ = avformat_new_stream(output_.get(), nullptr);
    if (!audioStream_)
        throw std::bad_alloc();
    Check(avcodec_parameters_from_context(audioStream_->codecpar, e), QStringLiteral("Cannot set up the audio stream"));
    audioStream_->time_base = e->time_base;

    // The FIFO takes raw sample planes with no conversion, so frames given to writeAudio must
    // already be in audioTarget_'s format, layout and rate.
    fifo_.reset(av_audio_fifo_alloc(e->sample_fmt, e->ch_layout.nb_channels, audioFrameSize_));
    if (!fifo_)
        throw std::bad_alloc();
}

void OutputWriter::start()
{
    // Marked started even in frame-sink mode, where there is no file to open.
    started_ = true;
    if (!output_)
        return;
    if (!(output_->oformat->flags & AVFMT_NOFILE)) {
        AVDictionary *options = nullptr;
        // The whitelist limits avio to the file protocol for the URL FileUrl builds.
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        const int opened = avio_open2(&output_->pb, FileUrl(fileName_).constData(), AVIO_FLAG_WRITE, nullptr, &options);
        av_dict_free(&options);
        Check(opened, QStringLiteral("Cannot create \"%1\"").arg(fileName_));
        fileOpen_ = true;
    }
    Check(avformat_write_header(output_.get(), nullptr), QStringLiteral("Cannot write the header of \"%1\"").arg(fileName_));
    // The slice-threaded kin share one picture input, which copies any
    // picture not laid out as their own: they get the pictures so laid out.
    if (videoEncoder_)
        videoCoder_ = std::make_unique<EncodeThread>(videoEncoder_.get(), SliceThreadedOnly(videoEncoder_->codec));
}

void OutputWriter::writeVideo(AVFrame *frame)
{
    // Frames for a dropped video stream are still unreferenced, so the caller can reuse its frame.
    if (!videoEncoderOrSink_) {
        av_frame_unref(frame);
        return;
    }
    videoChain_.push(frame);
    drainVideoChain();
}

void OutputWriter::drainVideoChain()
{
    // pull returns a positive value for each frame ready; work_ is reused and unreferenced after
    // each one.
    while (videoChain_.pull(work_.get()) > 0) {
        encodeVideo(work_.get());
        av_frame_unref(work_.get());
    }
}

void OutputWriter::encodeVideo(AVFrame *frame)
{
    ++videoFrames_;
    if (frameSink_) {
        frameSink_(frame);
        // The sink's progress is taken as one output time-base tick past the frame's pts.
        timeWrittenUs_ = std::max(timeWrittenUs_, av_rescale_q(frame->pts + 1, videoChain_.outputTimeBase(), AV_TIME_BASE_Q));
        return;
    }
    // The picture type is cleared so the encoder chooses frame types itself.
    frame->pict_type = AV_PICTURE_TYPE_NONE;
    // With a fixed quality (-qscale) the encoder takes each picture's quality,
    // so the option's value reaches it only through the frame.
    if (videoEncoder_->flags & AV_CODEC_FLAG_QSCALE)
        frame->quality = videoEncoder_->global_quality;
    videoCoder_->send(frame);
    writeCodedVideo(false);
}

void OutputWriter::writeCodedVideo(bool waitForEnd)
{
    // With waitForEnd, receive blocks until the encoding thread has delivered its last packet.
    while (videoCoder_->receive(packet_.get(), waitForEnd))
        writePacket(videoEncoder_.get(), videoStream_, packet_.get());
}

void OutputWriter::writeAudio(AVFrame *frame)
{
    if (!audioEncoder_)
        return;
    Check(av_audio_fifo_write(fifo_.get(), reinterpret_cast<void **>(frame->extended_data), frame->nb_samples),
          QStringLiteral("Cannot buffer audio"));
    audioSamples_ += frame->nb_samples;
    encodeAudioFromFifo(false);
}

// Silence is made in chunks of at most 4096 samples (10000 gives 4096, 4096 and 1808). It goes
// through writeAudio, so it also counts in audioSamples_ and shares the FIFO's framing.
void OutputWriter::writeSilence(int64_t samples)
{
    if (!audioEncoder_ || samples <= 0)
        return;
    AVFrame *f = work_.get();
    while (samples > 0) {
        av_frame_unref(f);
        f->nb_samples = int(std::min<int64_t>(samples, 4096));
        f->format = audioTarget_.format;
        av_channel_layout_copy(&f->ch_layout, &audioTarget_.layout);
        f->sample_rate = audioTarget_.sampleRate;
        Check(av_frame_get_buffer(f, 0), QStringLiteral("Cannot allocate audio"));
        av_samples_set_silence(f->extended_data, 0, f->nb_samples, f->ch_layout.nb_channels, audioTarget_.format);
        samples -= f->nb_samples;
        writeAudio(f);
    }
    av_frame_unref(f);
}

// Without flush, only whole frames leave the FIFO. With a frame size of 1152 and 2500 samples
// buffered, two frames go out and 196 wait. At flush those 196 go out, padded to 1152 when the
// codec needs full frames.
void OutputWriter::encodeAudioFromFifo(bool flush)
{
    AVCodecContext *e = audioEncoder_.get();
    for (;;) {
        const int available = av_audio_fifo_size(fifo_.get());
        if (available <= 0 || (!flush && available < audioFrameSize_))
            return;
        const int take = std::min(available, audioFrameSize_);
        // Encoders with a fixed frame size get a last frame padded with silence.
        const bool pad = take < audioFrameSize_ && !(e->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME)
                         && !(e->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
        FramePtr f = NewFrame();
        f->nb_samples = pad ? audioFrameSize_ : take;
        f->format = e->sample_fmt;
        av_channel_layout_copy(&f->ch_layout, &e->ch_layout);
        f->sample_rate = e->sample_rate;
        Check(av_frame_get_buffer(f.get(), 0), QStringLiteral("Cannot allocate audio"));
        if (pad)
            av_samples_set_silence(f->extended_data, 0, f->nb_samples, f->ch_layout.nb_channels, e->sample_fmt);
        if (av_audio_fifo_read(fifo_.get(), reinterpret_cast<void **>(f->extended_data), take) != take)
            Fail(QStringLiteral("Cannot read buffered audio"));
        // pts counts samples in the 1/rate time base; padding is not added to audioEncoded_.
        f->pts = audioEncoded_;
        audioEncoded_ += take;
        encode(e, audioStream_, f.get());
    }
}

void OutputWriter::encode(AVCodecContext *encoder, AVStream *stream, AVFrame *frame)
{
    // A null frame starts the encoder's flush, after which receive ends with AVERROR_EOF.
    Check(avcodec_send_frame(encoder, frame), QStringLiteral("Cannot encode"));
    for (;;) {
        const int r = avcodec_receive_packet(encoder, packet_.get());
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return;
        Check(r, QStringLiteral("Cannot encode"));
        writePacket(encoder, stream, packet_.get());
    }
}

void OutputWriter::writePacket(AVCodecContext *encoder, AVStream *stream, AVPacket *packet)
{
    av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
    packet->stream_index = stream->index;
    if (packet->pts != AV_NOPTS_VALUE)
        timeWrittenUs_ = std::max(timeWrittenUs_, av_rescale_q(packet->pts + packet->duration, stream->time_base, AV_TIME_BASE_Q));
    Check(av_interleaved_write_frame(output_.get(), packet), QStringLiteral("Cannot write \"%1\"").arg(fileName_));
}

void OutputWriter::finish(int64_t videoEndUs)
{
    // Order matters: the video chain is closed at videoEndUs and drained before the sink is told
    // of the end or the encoder is flushed. The audio FIFO is emptied before its encoder is
    // flushed, and only then are the muxer's queue and the trailer written.
    if (videoEncoderOrSink_) {
        videoChain_.close(videoEndUs);
        drainVideoChain();
        if (frameSink_)
            frameSink_(nullptr); // waits for the frames still on their way
        if (videoEncoder_) {
            videoCoder_->send(nullptr);
            writeCodedVideo(true);
        }
    }
    if (audioEncoder_) {
        encodeAudioFromFifo(true);
        encode(audioEncoder_.get(), audioStream_, nullptr);
    }
    if (output_) {
        Check(av_interleaved_write_frame(output_.get(), nullptr), QStringLiteral("Cannot write \"%1\"").arg(fileName_));
        Check(av_write_trailer(output_.get()), QStringLiteral("Cannot finish \"%1\"").arg(fileName_));
        // The size is saved before pb is closed, so bytesWritten still answers after finish.
        finalBytes_ = bytesWritten();
        if (output_->pb && !(output_->oformat->flags & AVFMT_NOFILE))
            Check(avio_closep(&output_->pb), QStringLiteral("Cannot close \"%1\"").arg(fileName_));
        fileOpen_ = false;
    }
}

void OutputWriter::abandon()
{
    // The encoding thread is stopped first, while the codec context it was given still exists.
    videoCoder_.reset();
    // Only a file this writer opened in start() is deleted, so a file that was never created is
    // left alone.
    const bool remove = fileOpen_;
    output_.reset();
    fileOpen_ = false;
    if (remove)
        QFile::remove(fileName_);
}

int64_t OutputWriter::bytesWritten() const
{
    // Gives the live write position while pb is open, and the size saved by finish once it is
    // closed.
    return output_ && output_->pb ? avio_tell(output_->pb) : finalBytes_;
}
