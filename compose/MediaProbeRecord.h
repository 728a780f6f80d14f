#pragma once

#include "compose/MultiMediaInfo.h"
#include "platform/transcoder/Transcoder.h"

#include <QString>

#include <cstdint>
#include <vector>

// The stream facts a decoder reports about one file, in the decoder's units,
// and the rules that turn them into a TMultiMediaInfo.

// The decoder's stream facts are taken as they are; the record adds which
// stream is which, so the rules can be tested on records made by hand.
inline constexpr qint64 NoDurationValue = NoTimeValue;
using TProbeVideoStream = TVideoStreamInfo;
using TProbeAudioStream = TAudioStreamInfo;

enum class TProbeStreamKind { Other, Video, Audio };

struct TProbeStream {
    TProbeStreamKind Kind = TProbeStreamKind::Other;
    TProbeVideoStream Video; // when Kind is Video
    TProbeAudioStream Audio; // when Kind is Audio
};

struct TProbeRecord {
    qint64 FileDuration = NoDurationValue; // microseconds
    std::vector<TProbeStream> Streams;     // in stream order
    int VideoStreamCount = 0;
    TProbeVideoStream FirstVideo;          // when VideoStreamCount > 0
};

// Fills Info (already reset) from Record: duration, the stream fields, the
// frame count and the summary text.
void FillMultiMediaInfo(const TProbeRecord &record, TMultiMediaInfo &info);

// The frame count: frames of the first video stream when it has a frame rate,
// otherwise ten per second of play time; halves round to even.
qint32 ProbeFrameCount(const TProbeRecord &record);

// The readable summary of a filled Info, lines ended by "\r\n".
QString MediaInfoText(const TMultiMediaInfo &info);
