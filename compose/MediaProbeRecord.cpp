#include "compose/MediaProbeRecord.h"

#include "compose/DurationText.h"

#include <cfenv>
#include <cmath>
#include <limits>

namespace {
qint32 clampToInt32(long double v)
{
    if (!(v == v))
        return 0;
    if (v >= static_cast<long double>(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (v <= static_cast<long double>(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(v);
}

qint32 kbits(qint64 bitsPerSecond)
{
    return clampToInt32(static_cast<long double>(bitsPerSecond / 1000));
}

// Nearest integer, a half to the even neighbour, whatever the thread's rounding mode.
qint32 roundHalfEven(long double v)
{
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const long double r = std::nearbyintl(v);
    std::fesetround(saved);
    return clampToInt32(r);
}
} // namespace

qint32 ProbeFrameCount(const TProbeRecord &record)
{
    const bool fileHasDuration = record.FileDuration != NoDurationValue;
    // A negative container duration counts as none played, as it does for Duration.
    const qint64 fileDuration = record.FileDuration < 0 ? 0 : record.FileDuration;
    if (record.VideoStreamCount > 0 && record.FirstVideo.FrameRateDen > 0) {
        const TProbeVideoStream &v = record.FirstVideo;
        long double seconds;
        if (v.Duration > 0)
            seconds = static_cast<long double>(v.Duration) / 1000000.0L;
        else if (fileHasDuration)
            seconds = static_cast<long double>(fileDuration) / 1000000.0L;
        else
            return 0;
        return roundHalfEven(seconds * v.FrameRateNum / v.FrameRateDen);
    }
    if (!fileHasDuration)
        return 0;
    return roundHalfEven(static_cast<long double>(fileDuration) / 1000000.0L * 10.0L);
}

QString MediaInfoText(const TMultiMediaInfo &info)
{
    const QString nl = QStringLiteral("\r\n");
    QString text = QStringLiteral("播放时间:") + QString::number(info.Duration) + QStringLiteral("微秒,") +
                   FormatDurationHmsMs(info.Duration / 1000) + nl;
    if (info.HasVideo) {
        text += QStringLiteral("包含视频") + nl;
        text += QStringLiteral("宽度:") + QString::number(info.Width) + nl;
        text += QStringLiteral("高度:") + QString::number(info.Height) + nl;
        text += QStringLiteral("视频速率:") + QString::number(info.VideoBitRate) + nl;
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
                                 : static_cast<double>(static_cast<long double>(v.FrameRateNum) / v.FrameRateDen);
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
    info.FrameCount = ProbeFrameCount(record);
    info.InfoText = MediaInfoText(info);
}
