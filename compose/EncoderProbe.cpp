/*
 * Adapts a transcoder encoder to the media probe. ReadRecord, called once the decoder has loaded a
 * file, copies the file duration, each stream's kind and info, and the video stream count into a
 * TProbeRecord. The TFFEncoder overload wraps the encoder and hands it to the probe's own
 * GetMultiMediaInfo.
 */
#include "compose/EncoderProbe.h"

TProbeRecord TEncoderProbeAccess::ReadRecord()
{
    TFFDecoder &decoder = encoder_.Decoder();
    TProbeRecord record;
    const TFileStreamInfo file = decoder.FileStreamInfo();
    record.FileDuration = file.Duration;
    const int count = decoder.StreamCount();
    // A negative count leaves the list empty and the loop never runs; a stream that is neither
    // video nor audio keeps its default kind.
    record.Streams.resize(count > 0 ? count : 0);
    for (int i = 0; i < count; ++i) {
        TProbeStream &stream = record.Streams[i];
        if (decoder.IsVideoStream(i)) {
            stream.Kind = TProbeStreamKind::Video;
            stream.Video = decoder.VideoStreamInfo(i);
        } else if (decoder.IsAudioStream(i)) {
            stream.Kind = TProbeStreamKind::Audio;
            stream.Audio = decoder.AudioStreamInfo(i);
        }
    }
    record.VideoStreamCount = decoder.VideoStreamCount();
    if (record.VideoStreamCount > 0)
        record.FirstVideo = decoder.VideoStreamInfo(-1);
    return record;
}

bool GetMultiMediaInfo(TFFEncoder &encoder, const QString &path, TMultiMediaInfo &info)
{
    TEncoderProbeAccess access(encoder);
    return GetMultiMediaInfo(access, path, info);
}
