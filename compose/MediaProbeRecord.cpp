/*
 * Turns a decoder's probe record into the fields of a TMultiMediaInfo and its readable summary.
 * FillMultiMediaInfo takes the container duration and copies the facts of each video or audio
 * stream, so a later stream of the same kind overwrites an earlier one. It then gets the frame
 * count from ProbeFrameCount and finally the text from MediaInfoText, which reads the fields just
 * filled, so that step has to come last. Rates and counts saturate into qint32, and ratios are
 * worked out in extended precision.
 */
#include "compose/MediaProbeRecord.h"

#include "common/ExtendedPrecision.h"
#include "compose/DurationText.h"

#include <algorithm>
#include <limits>

namespace {
qint32 clampToInt32(qint64 v)
{
    // Out-of-range values saturate instead of wrapping: a bit rate of 3e12 bit/s gives 2147483647
    // kbit/s.
    return qint32(std::clamp<qint64>(v, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

// Integer division truncates, so 128999 bit/s gives 128 kbit/s.
qint32 kbits(qint64 bitsPerSecond) { return clampToInt32(bitsPerSecond / 1000); }

// Nearest integer, a half to the even neighbour, whatever the thread's rounding mode.
qint32 roundHalfEven(const TExtended &v) { return clampToInt32(v.roundedHalfEven()); }

// Microseconds as seconds, in extended precision.
TExtended Seconds(qint64 microseconds) { return TExtended(microseconds) / TExtended(1000000); }
} // namespace

qint32 ProbeFrameCount(const TProbeRecord &record)
{
    // A missing duration is tested before the negative clamp, so a negative duration still counts
    // as present, as 0 s.
    const bool fileHasDuration = record.FileDuration != NoDurationValue;
    // A negative container duration counts as none played, as it does for Duration.
    const qint64 fileDuration = record.FileDuration < 0 ? 0 : record.FileDuration;
    // A zero denominator would divide by zero, so such a stream falls through to the
    // ten-per-second rule below.
    if (record.VideoStreamCount > 0 && record.FirstVideo.FrameRateDen > 0) {
        const TProbeVideoStream &v = record.FirstVideo;
        TExtended seconds;
        // The stream's own duration wins, then the container's. For example, 2,000,000 µs at
        // 30000/1001 is 59.94 frames, which rounds to 60.
        if (v.Duration > 0)
            seconds = Seconds(v.Duration);
        else if (fileHasDuration)
            seconds = Seconds(fileDuration);
        else
            return 0;
        return roundHalfEven(seconds * TExtended(v.FrameRateNum) / TExtended(v.FrameRateDen));
    }
    if (!fileHasDuration)
        return 0;
    // Without usable video, 2,345,000 µs is 23.45 tenths of a second, which gives 23.
    return roundHalfEven(Seconds(fileDuration) * TExtended(10));
}

QString MediaInfoText(const TMultiMediaInfo &info)
{
    const QString nl = QStringLiteral("\r\n");
    // Duration is in microseconds, but FormatDurationHmsMs takes milliseconds; the division
    // truncates, so 1,999 µs shows as 1 ms.
    QString text = QStringLiteral("播放时间:") + QString::number(info.Duration) + QStringLiteral("微秒,") +
                   FormatDurationHmsMs(info.Duration / 1000) + nl;
    if (info.HasVideo) {
        text += QStringLiteral("包含视频") + nl;
        text += QStringLiteral("宽度:") + QString::number(info.Width) + nl;
        text += QStringLiteral("高度:") + QString::number(info.Height) + nl;
        text += QStringLiteral("视频速率:") + QString::number(info.VideoBitRate) + nl;
        // The 'g' format with 15 significant digits drops trailing zeros, so a rate of 25/1 shows
        // as "25".
        text += QStringLiteral("帧速率:") + QString::number(info.FrameRate, 'g', 15) + nl;
        text += QStringLiteral("帧数:") + QString::number(info.FrameCount) + nl;
        text += QStringLiteral("编码:") + info.VideoCodec + nl;
    } else {
        text += QStringLiteral("不包含视频") + nl;
    }
    if (info.HasAudio) {
        text += QStringLiteral("包含音频") + nl;
        text += QStringLiteral("音频速率:") + QString::number(info.AudioBitRate) + nl;
        text += QStringLiteral("采样率:") + QString::number(info.SampleRate) + nl;
        text += QStringLiteral("通道数:") + QString::number(info.Channels) + nl;
        text += QStringLiteral("编码:") + info.AudioCodec + nl;
    } else {
        text += QStringLiteral("不包含音频") + nl;
    }
    return text;
}

void FillMultiMediaInfo(const TProbeRecord &record, TMultiMediaInfo &info)
{
    // Without a container duration, info.Duration keeps the 0 it was reset to.
    if (record.FileDuration != NoDurationValue)
        info.Duration = record.FileDuration < 0 ? 0 : record.FileDuration;
    for (const TProbeStream &stream : record.Streams) {
        if (stream.Kind == TProbeStreamKind::Video) {
            const TProbeVideoStream &v = stream.Video;
            info.HasVideo = true;
            info.VideoBitRate = kbits(v.BitRate);
            info.Width = v.Width;
            info.Height = v.Height;
            // A rate of n/0 is no rate at all.
            info.FrameRate = v.FrameRateDen == 0
                                 ? 0.0
                                 : (TExtended(v.FrameRateNum) / TExtended(v.FrameRateDen)).toDouble();
            info.VideoCodec = v.CodecName;
        } else if (stream.Kind == TProbeStreamKind::Audio) {
            const TProbeAudioStream &a = stream.Audio;
            info.HasAudio = true;
            info.AudioBitRate = kbits(a.BitRate);
            info.SampleRate = a.SampleRate;
            info.AudioCodec = a.CodecName;
            info.Channels = a.Channels;
        }
    }
    // The frame count comes from the record's FirstVideo, not from the last video stream the loop
    // above copied.
    info.FrameCount = ProbeFrameCount(record);
    info.InfoText = MediaInfoText(info);
}
