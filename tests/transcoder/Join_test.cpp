// Joined inputs: the inputs of a task play one after another into the output.

#include "MediaTools_support.h"

#include "platform/transcoder/Transcoder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// Each test joins its inputs into a single task. `progress` keeps every progress report, and `end`
// keeps task 0's terminate report.
class Join : public ::testing::Test {
protected:
    TempDir dir;
    std::unique_ptr<TFFEncoder> encoder = QxTranscoderLibrary()->CreateEncoder();
    std::vector<TProgressInfo> progress;
    TTerminateInfo end;

    void joinInto(const QStringList &inputs, const QString &output, const QString &outputText)
    {
        for (int i = 0; i < inputs.size(); ++i) {
            TInputOptions in;
            ResetInputOptions(in);
            // The first input creates task 0, and every later input is appended to that same task.
            const int r = i == 0 ? encoder->AddTask(inputs[i], in) : encoder->AddInput(0, inputs[i], in);
            ASSERT_EQ(r, 0) << encoder->LastErrorMessage().toStdString();
        }
        TOutputOptions out;
        ResetOutputOptions(out);
        out.Options = outputText;
        // Join is set only when there is more than one input, so a single input runs as a plain
        // task.
        out.Join = inputs.size() > 1;
        ASSERT_EQ(encoder->SetOutput(0, output, out), 0) << encoder->LastErrorMessage().toStdString();
        encoder->OnProgress = [&](TFFEncoder *, PProgressInfo info) { progress.push_back(*info); };
        // RunFirstTask runs the task to its end and returns task 0's terminate report.
        end = RunFirstTask(*encoder);
        ASSERT_FALSE(end.Exception) << end.ExceptionMsg.toStdString();
        // At least one progress report must have arrived, since the tests read the last one.
        ASSERT_FALSE(progress.empty());
    }
};

TEST_F(Join, ThreeSoundsLastAsLongAsTheCommandLineToolsConcat)
{
    // 1 + 1.5 + 0.5 = 3 s of sound, at mixed sample rates and formats.
    const QStringList sounds{MakeSound(dir.file("a.wav"), 1.0, 300, 44100, 1),
                             MakeSound(dir.file("b.wav"), 1.5, 500, 22050, 1),
                             MakeSound(dir.file("c.mp3"), 0.5, 700, 44100, 1)};
    const QString text = "-c:a libmp3lame  -b:a 128k -ar 44100";
    const QString output = dir.file("joined.mp3");
    joinInto(sounds, output, text);

    const QString oracle = dir.file("concat.mp3");
    // The reference resamples each input to 44100 before ffmpeg's concat filter, because b.wav is
    // at 22050.
    RunFfmpeg({"-i", sounds[0], "-i", sounds[1], "-i", sounds[2], "-filter_complex",
               "[0:a]aresample=44100[a0];[1:a]aresample=44100[a1];[2:a]aresample=44100[a2];"
               "[a0][a1][a2]concat=n=3:v=0:a=1",
               "-c:a", "libmp3lame", "-b:a", "128k", "-ar", "44100", oracle});
    const ProbedFile expected = Probe(oracle);
    const ProbedFile actual = Probe(output);
    ASSERT_EQ(actual.streams.size(), 1u);
    EXPECT_EQ(actual.streams[0].codec, "mp3");
    EXPECT_EQ(actual.streams[0].sampleRate, 44100);
    EXPECT_EQ(actual.streams[0].channels, 1);
    EXPECT_NEAR(actual.duration, expected.duration, 0.03);
    EXPECT_NEAR(actual.duration, 3.0, 0.1);
    // TotalDuration is in microseconds, so 3 s is 3.0e6.
    EXPECT_NEAR(double(progress.back().TotalDuration), 3.0e6, 0.1e6);
}

TEST_F(Join, VideosOfOtherSizesAreScaledAndMissingSoundIsSilence)
{
    const QString first = dir.file("red.mp4");
    // The first clip is 1 s of red at 320x240 with no sound.
    RunFfmpeg({"-f", "lavfi", "-i", "color=c=red:size=320x240:rate=25:duration=1", "-c:v", "mpeg4", first});
    const QString second = dir.file("blue.mp4");
    // The second clip is 1.5 s of blue at 160x120 with a 440 Hz tone.
    RunFfmpeg({"-f", "lavfi", "-i", "color=c=blue:size=160x120:rate=25:duration=1.5", "-f", "lavfi", "-i",
               "sine=frequency=440:sample_rate=48000:duration=1.5", "-c:v", "mpeg4", "-c:a", "aac", second});
    const QString output = dir.file("merged.mp4");
    joinInto({first, second}, output, "-c:a libmp3lame  -b:a 128k -ar 44100 -c:v mpeg4  -b:v 320k -qscale 4 ");

    const ProbedFile file = Probe(output);
    const ProbedStream *video = file.find("video");
    const ProbedStream *audio = file.find("audio");
    ASSERT_NE(video, nullptr);
    ASSERT_NE(audio, nullptr);
    // The joined video takes the first input's size, and the smaller clip is scaled to it.
    EXPECT_EQ(video->width, 320);
    EXPECT_EQ(video->height, 240);
    EXPECT_EQ(audio->codec, "mp3");
    EXPECT_EQ(audio->sampleRate, 44100);
    EXPECT_NEAR(file.duration, 2.5, 0.1);
    EXPECT_NEAR(double(progress.back().TotalDuration), 2.5e6, 0.1e6);

    const QColor early = PictureColourAt(output, 0.5);
    const QColor late = PictureColourAt(output, 1.8);
    EXPECT_GT(early.red(), 200);
    EXPECT_LT(early.blue(), 60);
    EXPECT_GT(late.blue(), 200);
    EXPECT_LT(late.red(), 60);
    // From 0.1 s to 0.8 s lies inside the first clip, which must be silence.
    EXPECT_LT(MaxVolumeDb(output, 0.1, 0.7), -60); // the first input has no sound
    // From 1.3 s to 2.2 s lies inside the second clip's tone.
    EXPECT_GT(MaxVolumeDb(output, 1.3, 0.9), -20);
}

TEST_F(Join, TheVideoMergeWithoutSoundHoldsPicturesOnly)
{
    const QStringList clips{MakeVideo(dir.file("one.mp4"), 1, 160, 120, 25, true),
                            MakeVideo(dir.file("two.mp4"), 1, 160, 120, 25, true)};
    const QString output = dir.file("silent.mp4");
    // -an drops the sound even though an audio codec is named.
    joinInto(clips, output, "-c:a libmp3lame -an  -b:a 128k -ar 44100 -c:v mpeg4  -b:v 320k -qscale 4 ");
    const ProbedFile file = Probe(output, true);
    ASSERT_EQ(file.streams.size(), 1u);
    EXPECT_EQ(file.streams[0].kind, "video");
    // Two 1 s clips at 25 frames per second give 50 frames.
    EXPECT_NEAR(file.streams[0].frames, 50, 1);
    EXPECT_NEAR(file.duration, 2.0, 0.1);
}

} // namespace
