#include "compose/EncoderProbe.h"

namespace {
TProbeVideoStream videoFacts(const TVideoStreamInfo &v)
{
    return {v.BitRate, v.Width, v.Height, v.FrameRateNum, v.FrameRateDen, v.CodecName, v.Duration};
}
} // namespace

TProbeRecord TEncoderProbeAccess::ReadRecord()
{
    TFFDecoder &decoder = encoder_.Decoder();
    TProbeRecord record;
    const TFileStreamInfo file = decoder.FileStreamInfo();
    record.FileDuration = file.Duration == NoTimeValue ? NoDurationValue : file.Duration;
    const int count = decoder.StreamCount();
    record.Streams.resize(count > 0 ? count : 0);
    for (int i = 0; i < count; ++i) {
        TProbeStream &stream = record.Streams[i];
        if (decoder.IsVideoStream(i)) {
            stream.Kind = TProbeStreamKind::Video;
            stream.Video = videoFacts(decoder.VideoStreamInfo(i));
        } else if (decoder.IsAudioStream(i)) {
            const TAudioStreamInfo a = decoder.AudioStreamInfo(i);
            stream.Kind = TProbeStreamKind::Audio;
            stream.Audio = {a.BitRate, a.SampleRate, a.Channels, a.CodecName};
        }
    }
    record.VideoStreamCount = decoder.VideoStreamCount();
    if (record.VideoStreamCount > 0)
        record.FirstVideo = videoFacts(decoder.VideoStreamInfo(-1));
    return record;
}

bool GetMultiMediaInfo(TFFEncoder &encoder, const QString &path, TMultiMediaInfo &info)
{
    TEncoderProbeAccess access(encoder);
    return GetMultiMediaInfo(access, path, info);
}
