// Where a container or encoder accepts only some rates, sizes or channel
// counts, the encoder converts to an accepted one instead of failing.

#include "MediaTools_support.h"

#include "platform/transcoder/Transcoder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// Runs the encoder over generated inputs with option texts that ask for rates, sizes or channel
// counts the target format cannot hold, then probes the output to see what it was converted to.
// Each FittingCase row gives the input sound's rate and channels, the option text and extension,
// and the codec, rate, channels and picture size expected back. The parameterized test builds one
// task from a 1 s silent video plus the sound, or from the sound alone, runs it, and compares the
// probe with the row.
struct FittingCase {
    const char *name;
    bool withVideo;
    int soundRate;
    int soundChannels;
    const char *outputText;
    const char *extension;
    const char *audioCodec;
    int expectedRate;
    int expectedChannels;
    const char *videoCodec; // empty: no video stream expected
    int expectedWidth;
    int expectedHeight;
};

void PrintTo(const FittingCase &c, std::ostream *os) { *os << c.name; }

// Expected values differ from the input only where the output can't hold it: the FLV row feeds 48
// kHz sound and expects 44.1 kHz, and the .3gp row asks for 200x150 stereo and expects 176x144
// pictures with mono AMR at 8 kHz.
const FittingCase Cases[] = {
    {"FlvSoundAt48k", true, 48000, 2, " -s 160x120 -qscale 4 ", ".flv", "mp3", 44100, 2, "flv1", 160, 120},
    {"SwfSoundAt32k", true, 32000, 1, " -s 160x120 -qscale 4 ", ".swf", "mp3", 22050, 1, "flv1", 160, 120},
        // mp4 tags every MPEG audio layer alike, so the probe names mp2 "mp3".
    {"Mp2At8k", true, 8000, 1, " -c:v mpeg4  -c:a  mp2  -s 160x120 -qscale 4 ", ".mp4", "mp3", 16000, 1, "mpeg4", 160, 120},
    {"H263OddSizeAndAmrFromStereo", true, 44100, 2, "-vf \"scale=200:150\" -sn  -qscale 4 ", ".3gp", "amr_nb", 8000, 1,
     "h263", 176, 144},
    {"Mp3FromVideoAndSoundHoldsSoundOnly", true, 44100, 2, " -s 160x120 -qscale 4 ", ".mp3", "mp3", 44100, 2, "", 0, 0},
};

class EncoderFitting : public ::testing::TestWithParam<FittingCase> {
protected:
    TempDir dir;
};

TEST_P(EncoderFitting, ConvertsToWhatTheOutputAccepts)
{
    const FittingCase &c = GetParam();
    const QString sound = MakeSound(dir.file("sound.wav"), 1, 500, c.soundRate, c.soundChannels);
    auto encoder = QxTranscoderLibrary()->CreateEncoder();
    int task = 0;
    if (c.withVideo) {
        // The clip is made without sound, so any audio in the output comes from the added sound
        // file.
        ASSERT_EQ(encoder->AddTask(MakeVideo(dir.file("video.mp4"), 1, 320, 240, 25, false), TInputOptions()), 0);
        ASSERT_EQ(encoder->AddInput(task, sound, TInputOptions()), 0);
    } else {
        ASSERT_EQ(encoder->AddTask(sound, TInputOptions()), 0);
    }
    TOutputOptions out;
    out.Options = c.outputText;
    const QString output = dir.file(QStringLiteral("out%1").arg(c.extension));
    ASSERT_EQ(encoder->SetOutput(task, output, out), 0) << encoder->LastErrorMessage().toStdString();
    const TTerminateInfo end = RunFirstTask(*encoder);
    ASSERT_FALSE(end.Exception) << end.ExceptionMsg.toStdString();

    const ProbedFile file = Probe(output, true);
    const ProbedStream *audio = file.find("audio");
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->codec, c.audioCodec);
    EXPECT_EQ(audio->sampleRate, c.expectedRate);
    EXPECT_EQ(audio->channels, c.expectedChannels);
    const ProbedStream *video = file.find("video");
    if (*c.videoCodec == 0) {
        EXPECT_EQ(video, nullptr);
    } else {
        ASSERT_NE(video, nullptr);
        EXPECT_EQ(video->codec, c.videoCodec);
        EXPECT_EQ(video->width, c.expectedWidth);
        EXPECT_EQ(video->height, c.expectedHeight);
    }
    EXPECT_NEAR(file.duration, 1.0, 0.1);
}

// Each case's test name is its `name` field, so a failure reads as
// Outputs/EncoderFitting.ConvertsToWhatTheOutputAccepts/FlvSoundAt48k.
INSTANTIATE_TEST_SUITE_P(Outputs, EncoderFitting, ::testing::ValuesIn(Cases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
