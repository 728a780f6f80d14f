/*
 * Opens one media file through OpenInputFile and answers questions about its streams. Every query
 * gives an empty or zero result when no file is open or the index is out of range. A failed
 * LoadFile hands its error text to the callback instead of throwing.
 */
#include "platform/transcoder/Decoder.h"

#include "platform/Error.h"

Decoder::Decoder(std::function<void(const QString &)> reportError) : reportError_(std::move(reportError)) {}

bool Decoder::LoadFile(const QString &fileName)
{
    // Any earlier file is closed first, so after a failed load no file is open.
    CloseFile();
    TakeFFmpegLog();
    try {
        input_ = OpenInputFile(fileName, nullptr);
        return true;
    } catch (const QxError &e) {
        reportError_(e.message());
        return false;
    }
}

void Decoder::CloseFile() { input_.reset(); }

const AVStream *Decoder::stream(int index) const
{
    // Every stream query below goes through this check, so a bad index yields null instead of
    // reading past the stream array.
    if (!input_ || index < 0 || unsigned(index) >= input_->nb_streams)
        return nullptr;
    return input_->streams[index];
}

TFileStreamInfo Decoder::FileStreamInfo() const
{
    TFileStreamInfo info;
    if (input_)
        info.Duration = input_->duration == AV_NOPTS_VALUE ? NoTimeValue : input_->duration;
    return info;
}

int Decoder::StreamCount() const { return input_ ? int(input_->nb_streams) : 0; }

bool Decoder::IsVideoStream(int index) const
{
    const AVStream *s = stream(index);
    // Cover art in mp3 and m4a files comes as a one-picture "video" stream.
    return s && s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC);
}

bool Decoder::IsAudioStream(int index) const
{
    const AVStream *s = stream(index);
    return s && s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
}

int Decoder::VideoStreamCount() const
{
    int count = 0;
    for (int i = 0; i < StreamCount(); ++i)
        count += IsVideoStream(i) ? 1 : 0;
    return count;
}

TVideoStreamInfo Decoder::VideoStreamInfo(int index) const
{
    // A negative index means the first real video stream; with none, the check below fails and
    // empty info comes back.
    if (index < 0) {
        for (int i = 0; i < StreamCount(); ++i)
            if (IsVideoStream(i)) {
                index = i;
                break;
            }
    }
    TVideoStreamInfo info;
    if (!IsVideoStream(index))
        return info;
    const AVStream *s = stream(index);
    const AVCodecParameters *c = s->codecpar;
    info.BitRate = c->bit_rate;
    info.Width = c->width;
    info.Height = c->height;
    AVRational rate = s->avg_frame_rate;
    // When the average rate is unknown (zero or negative parts), the stream's base rate stands in.
    if (rate.num <= 0 || rate.den <= 0)
        rate = s->r_frame_rate;
    info.FrameRateNum = rate.num;
    info.FrameRateDen = rate.den;
    info.CodecName = QString::fromUtf8(avcodec_get_name(c->codec_id));
    // Rescaled from the stream's time base to AV_TIME_BASE: 90000 ticks at 1/90000 become 1000000,
    // one second.
    info.Duration = s->duration == AV_NOPTS_VALUE ? NoTimeValue : av_rescale_q(s->duration, s->time_base, AV_TIME_BASE_Q);
    return info;
}

TAudioStreamInfo Decoder::AudioStreamInfo(int index) const
{
    TAudioStreamInfo info;
    if (!IsAudioStream(index))
        return info;
    const AVCodecParameters *c = stream(index)->codecpar;
    info.BitRate = c->bit_rate;
    info.SampleRate = c->sample_rate;
    info.Channels = c->ch_layout.nb_channels;
    info.CodecName = QString::fromUtf8(avcodec_get_name(c->codec_id));
    return info;
}
