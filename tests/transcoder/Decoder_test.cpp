// The decoder's stream facts, as the media probe reads them.

#include "MediaTools_support.h"

#include "platform/transcoder/Transcoder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// Builds small media files on disk, loads each into the decoder owned by a fresh encoder, and
// checks the stream counts, kinds and per-stream facts it reports. Each test gets its own
// temporary directory and encoder, and load failures are read back through the encoder's
// LastErrorMessage. No stream order within a file is assumed: a test finds the video or audio
// index by asking IsVideoStream or IsAudioStream first.
class DecoderFacts : public ::testing::Test {
protected:
    TempDir dir;
    std::unique_ptr<TFFEncoder> encoder = QxTranscoderLibrary()->CreateEncoder();
    // Bound from `encoder`, so it must stay declared after it: members are initialized in
    // declaration order.
    TFFDecoder &decoder = encoder->Decoder();
};

TEST_F(DecoderFacts, ReportsVideoAndAudioStreams)
{
    const QString path = MakeVideo(dir.file("av.mp4"), 2, 320, 240, 25, true);
    ASSERT_TRUE(decoder.LoadFile(path)) << encoder->LastErrorMessage().toStdString();
    // Durations are in microseconds: 2e6 is the 2 s clip, with 50 ms of slack for the container's
    // rounding.
    EXPECT_NEAR(double(decoder.FileStreamInfo().Duration), 2e6, 0.05e6);
    ASSERT_EQ(decoder.StreamCount(), 2);
    EXPECT_EQ(decoder.VideoStreamCount(), 1);
    // With exactly two streams, the one that is not video is taken as audio: stream 0 being video
    // gives v=0 and a=1, otherwise v=1 and a=0.
    const int v = decoder.IsVideoStream(0) ? 0 : 1;
    const int a = 1 - v;
    EXPECT_TRUE(decoder.IsAudioStream(a));
    EXPECT_FALSE(decoder.IsAudioStream(v));
    const TVideoStreamInfo video = decoder.VideoStreamInfo(v);
    EXPECT_EQ(video.Width, 320);
    EXPECT_EQ(video.Height, 240);
    EXPECT_EQ(video.FrameRateNum, 25);
    EXPECT_EQ(video.FrameRateDen, 1);
    EXPECT_EQ(video.CodecName, "mpeg4");
    EXPECT_GT(video.BitRate, 0);
    EXPECT_NEAR(double(video.Duration), 2e6, 0.05e6);
    EXPECT_EQ(decoder.VideoStreamInfo(-1).Width, 320);
    const TAudioStreamInfo audio = decoder.AudioStreamInfo(a);
    EXPECT_EQ(audio.SampleRate, 48000);
    EXPECT_EQ(audio.Channels, 2);
    EXPECT_EQ(audio.CodecName, "aac");
    EXPECT_GT(audio.BitRate, 0);
    decoder.CloseFile();
    EXPECT_EQ(decoder.StreamCount(), 0);
}

TEST_F(DecoderFacts, CoverArtIsNotVideo)
{
    const QString cover = dir.file("cover.png");
    // A one-frame PNG is muxed into the MP3 as an attached picture, which gives the file a second
    // stream that is an image, not a video track.
    RunFfmpeg({"-f", "lavfi", "-i", "color=red:size=64x64:duration=0.1", "-frames:v", "1", cover});
    const QString sound = MakeSound(dir.file("s.wav"), 1);
    const QString mp3 = dir.file("tagged.mp3");
    RunFfmpeg({"-i", sound, "-i", cover, "-map", "0", "-map", "1", "-c:a", "libmp3lame", "-c:v", "png",
               "-disposition:v", "attached_pic", mp3});
    ASSERT_TRUE(decoder.LoadFile(mp3));
    ASSERT_EQ(decoder.StreamCount(), 2);
    EXPECT_EQ(decoder.VideoStreamCount(), 0);
    EXPECT_FALSE(decoder.IsVideoStream(0));
    EXPECT_FALSE(decoder.IsVideoStream(1));
    // With no video stream counted, index -1 yields a video info whose width is 0.
    EXPECT_EQ(decoder.VideoStreamInfo(-1).Width, 0);
    const int a = decoder.IsAudioStream(0) ? 0 : 1;
    EXPECT_EQ(decoder.AudioStreamInfo(a).CodecName, "mp3");
    EXPECT_EQ(decoder.AudioStreamInfo(a).SampleRate, 44100);
    EXPECT_EQ(decoder.AudioStreamInfo(a).Channels, 1);
}

TEST_F(DecoderFacts, AStreamWithoutLengthKeepsTheNoValueMarker)
{
    // A raw elementary stream carries no durations of its own.
    const QString raw = dir.file("plain.m4v");
    RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=0.5", "-c:v", "mpeg4", "-f", "m4v", raw});
    ASSERT_TRUE(decoder.LoadFile(raw));
    EXPECT_EQ(decoder.VideoStreamInfo(0).Duration, NoTimeValue);
}

TEST_F(DecoderFacts, UnreadableFilesFailWithAReason)
{
    EXPECT_FALSE(decoder.LoadFile(dir.file("missing.mp3")));
    EXPECT_TRUE(encoder->LastErrorMessage().contains("missing.mp3"));
    EXPECT_FALSE(decoder.LoadFile(dir.write("junk.mp4", QByteArray(4096, '\x01'))));
    EXPECT_FALSE(encoder->LastErrorMessage().isEmpty());
    // Only the file protocol: a name that looks like a URL is a file name.
    EXPECT_FALSE(decoder.LoadFile("http://127.0.0.1:9/x.mp3"));
    EXPECT_FALSE(decoder.LoadFile("concat:" + dir.file("s.wav")));
}

TEST_F(DecoderFacts, ColonsInFileNamesAreOrdinaryCharacters)
{
    // The colon in "a:b.wav" must not be read as a protocol prefix, so the load has to succeed.
    const QString path = MakeSound(dir.file("a:b.wav"), 0.5);
    ASSERT_TRUE(decoder.LoadFile(path)) << encoder->LastErrorMessage().toStdString();
    EXPECT_TRUE(decoder.IsAudioStream(0));
}

} // namespace
