/*
 * Tests the pure step that turns a probe record into the media summary, with no decoder involved.
 * Helpers build video and audio streams and a record whose first-video fields mirror what a reader
 * fills in. ProbeFrameCount derives frames from durations in microseconds and the stream's rate.
 * FillMultiMediaInfo copies the last stream of each kind, divides bit rates by 1000 and writes a
 * CRLF text summary.
 */
#include "compose/MediaProbeRecord.h"

#include <gtest/gtest.h>

namespace {

TProbeStream video(int num, int den, qint64 duration, int width = 320, const char *codec = "h264",
                   qint64 bitRate = 1234567)
{
    TProbeStream s;
    s.Kind = TProbeStreamKind::Video;
    // The fields in order are bit rate, width, a fixed height of 240, rate numerator and
    // denominator, codec name and stream duration in microseconds.
    s.Video = {bitRate, width, 240, num, den, codec, duration};
    return s;
}

TProbeStream audio(int sampleRate = 44100, int channels = 2, const char *codec = "mp3", qint64 bitRate = 128999)
{
    TProbeStream s;
    s.Kind = TProbeStreamKind::Audio;
    s.Audio = {bitRate, sampleRate, channels, codec};
    return s;
}

TProbeRecord record(qint64 fileDuration, std::vector<TProbeStream> streams)
{
    TProbeRecord r;
    r.FileDuration = fileDuration;
    r.Streams = std::move(streams);
    // Counts the video streams and keeps a copy of the first, because frame counting reads only
    // FirstVideo; the post-increment makes the first video stream the one copied.
    for (const TProbeStream &s : r.Streams) {
        if (s.Kind != TProbeStreamKind::Video)
            continue;
        if (r.VideoStreamCount++ == 0)
            r.FirstVideo = s.Video;
    }
    return r;
}

TMultiMediaInfo fill(const TProbeRecord &r)
{
    TMultiMediaInfo info;
    FillMultiMediaInfo(r, info);
    return info;
}

TEST(ProbeFrameCount, FollowsTheRules)
{
    // Durations are microseconds, so 10000000 at 25/1 is 10 s × 25 = 250 frames. A stream duration
    // of zero or the marker falls back to the file's. Without a usable rate the count is ten per
    // second, so 3456789 µs gives 34.56789, which rounds to 35. A count too large for 32 bits is
    // clamped to INT32_MAX.
    const struct {
        const char *what;
        TProbeRecord record;
        qint32 frames;
    } cases[] = {
        {"10 s at 25 fps", record(10000000, {video(25, 1, 10000000)}), 250},
        {"stream duration 0 falls back to the file's", record(4000000, {video(25, 1, 0)}), 100},
        {"stream without duration falls back to the file's", record(4000000, {video(30, 1, NoDurationValue)}), 120},
        {"neither duration", record(NoDurationValue, {video(25, 1, NoDurationValue)}), 0},
        {"NTSC rate", record(10000000, {video(30000, 1001, 10000000)}), 300},
        // Exactly 61.5 and 64.5, which the steps in extended precision round off the half.
        {"NTSC rate, extended precision below the half", record(0, {video(30000, 1001, 2052050)}), 61},
        {"NTSC rate, extended precision above the half", record(0, {video(30000, 1001, 2152150)}), 65},
        {"half rounds to even (down)", record(0, {video(1, 1, 2500000)}), 2},
        {"half rounds to even (up)", record(0, {video(1, 1, 3500000)}), 4},
        {"denominator 0: ten per second", record(2340000, {video(25, 0, 2340000)}), 23},
        {"sound only: ten per second", record(3456789, {audio()}), 35},
        {"ten per second, half to even", record(250000, {audio()}), 2},
        {"no value marker without video", record(NoDurationValue, {audio()}), 0},
        {"negative file duration without video", record(-5000000, {audio()}), 0},
        {"negative file duration as the video's fallback", record(-4000000, {video(25, 1, NoDurationValue)}), 0},
        {"first video stream counts", record(10000000, {video(10, 1, 10000000), video(50, 1, 10000000)}), 100},
        {"huge count is clamped", record(INT64_MAX, {video(1000, 1, INT64_MAX)}), INT32_MAX},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ProbeFrameCount(c.record), c.frames) << c.what;
}

TEST(FillMultiMediaInfo, TakesLastStreamsAndKbitRates)
{
    // Width, rates and codecs come from the last video and the last audio stream, so 320 with h264
    // and 48000 with aac win. The frame count still comes from the first video: 10 s at 25 fps is
    // 250. Bit rates are divided by 1000 and truncated, so 2500500 gives 2500 and 1999 gives 1.
    const TMultiMediaInfo info =
        fill(record(10000000, {video(25, 1, 10000000, 640, "mpeg4", 999), audio(22050, 1, "mp2", 64999),
                               video(30000, 1001, 10000000, 320, "h264", 2500500), audio(48000, 2, "aac", 1999)}));
    EXPECT_EQ(info.Duration, 10000000);
    EXPECT_TRUE(info.HasVideo);
    EXPECT_TRUE(info.HasAudio);
    EXPECT_EQ(info.Width, 320);
    EXPECT_EQ(info.VideoBitRate, 2500);
    EXPECT_DOUBLE_EQ(info.FrameRate, 30000.0 / 1001.0);
    EXPECT_EQ(info.VideoCodec, "h264");
    EXPECT_EQ(info.FrameCount, 250); // from the first video stream
    EXPECT_EQ(info.AudioBitRate, 1);
    EXPECT_EQ(info.SampleRate, 48000);
    EXPECT_EQ(info.Channels, 2);
    EXPECT_EQ(info.AudioCodec, "aac");
}

TEST(FillMultiMediaInfo, DurationMarkerAndNegativeGiveZero)
{
    EXPECT_EQ(fill(record(NoDurationValue, {audio()})).Duration, 0);
    EXPECT_EQ(fill(record(-5, {audio()})).Duration, 0);
}

TEST(FillMultiMediaInfo, DenominatorZeroGivesFrameRateZero)
{
    // The rate is reported as 0 both in the field and in the text, instead of dividing by zero.
    const TMultiMediaInfo info = fill(record(1000000, {video(25, 0, 1000000)}));
    EXPECT_EQ(info.FrameRate, 0.0);
    EXPECT_TRUE(info.InfoText.contains(QStringLiteral("帧速率:0\r\n")));
}

TEST(FillMultiMediaInfo, SummaryWithVideoAndSound)
{
    // 3723456000 µs is 3723.456 s, shown as 01:02:03.456. At 30000/1001 fps that is about 111592.1
    // frames, giving 111592. The rate prints as 29.97002997003, and whole rates print without
    // decimals.
    const TMultiMediaInfo info =
        fill(record(3723456000, {video(30000, 1001, 3723456000, 320, "h264", 1234567), audio(44100, 2, "aac", 128999)}));
    EXPECT_EQ(info.InfoText, QStringLiteral("播放时间:3723456000微秒,01:02:03.456\r\n"
                                            "包含视频\r\n宽度:320\r\n高度:240\r\n视频速率:1234\r\n"
                                            "帧速率:29.97002997003\r\n帧数:111592\r\n编码:h264\r\n"
                                            "包含音频\r\n音频速率:128\r\n采样率:44100\r\n通道数:2\r\n编码:aac\r\n"));
}

TEST(FillMultiMediaInfo, SummaryOfSoundOnlyAndOfNothing)
{
    EXPECT_EQ(fill(record(2500000, {audio(22050, 1, "mp3", 64000)})).InfoText,
              QStringLiteral("播放时间:2500000微秒,00:00:02.500\r\n不包含视频\r\n"
                             "包含音频\r\n音频速率:64\r\n采样率:22050\r\n通道数:1\r\n编码:mp3\r\n"));
    // With no streams and no duration, the text still has the time line at zero and both absence
    // lines.
    EXPECT_EQ(fill(record(NoDurationValue, {})).InfoText,
              QStringLiteral("播放时间:0微秒,00:00:00.000\r\n不包含视频\r\n不包含音频\r\n"));
    EXPECT_TRUE(fill(record(1000000, {video(25, 1, 1000000)})).InfoText.contains(QStringLiteral("帧速率:25\r\n")));
}

} // namespace
