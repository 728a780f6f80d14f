#pragma once

#include <QString>
#include <QtGlobal>

// What the media probe found in a file. Filled only by GetMultiMediaInfo.
// The video fields describe the file's last video stream, the audio fields its
// last audio stream.
struct TMultiMediaInfo {
    qint64 Duration = 0;   // microseconds; 0 when the container gives none or a negative one
    bool HasVideo = false;
    bool HasAudio = false;
    qint32 Width = 0;
    qint32 Height = 0;
    qint32 VideoBitRate = 0; // kbit/s
    qint32 AudioBitRate = 0; // kbit/s
    qint32 SampleRate = 0;
    double FrameRate = 0;
    QString VideoCodec;
    QString AudioCodec;
    qint32 FrameCount = 0;   // video frames; ten per second of play time without usable video
    qint32 Channels = 0;
    QString InfoText;        // readable summary, lines ended by "\r\n"; the error after a failed probe
};
