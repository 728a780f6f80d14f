// The encoder against the ffmpeg command-line tool: the same option texts on
// the same inputs must give the same stream kinds, codecs, sizes, rates,
// channel counts and durations.

#include "MediaTools_support.h"

#include "platform/transcoder/Transcoder.h"
#include "support/TempDir.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks the encoder against the ffmpeg command-line tool. For each OracleCase, up to three shared
// inputs and their option texts go to ffmpeg to write a reference file, and the same texts go to
// the encoder to write its own; the two probes are then compared stream by stream. The three clips
// are made once in SetUpTestSuite and kept in static members until TearDownTestSuite deletes the
// directory, so every test reads the same files. Two fixture tests beyond the table compare output
// sizes under -qscale and check that sound starting late keeps its silent lead-in.
struct OracleCase {
    const char *name;
    bool videoInput;   // the 2 s testsrc clip without sound
    bool soundInput;   // the 2 s sine, 44.1 kHz mono
    bool avInput;      // a 3 s clip with video and stereo sound
    const char *inputText;  // for the first input
    const char *soundText;  // for the sound input
    const char *outputText;
    const char *extension;
};

// Inputs are always added as video, then the audio-visual clip, then sound, so inputText applies
// to whichever of the first two is present and soundText to the sine; -ss 0 -t 2 trims the 2.5 s
// sine to the video's 2 s.
const OracleCase Cases[] = {
    {"Mp4WithSound", true, true, false, "", " -ss 0 -t 2", " -c:v mpeg4  -c:a  mp2  -s 160x120 -qscale 4 ", ".mp4"},
    {"Mp4WithoutSound", true, false, false, "", "", " -s 160x120 -qscale 4 ", ".mp4"},
    {"Flv", true, true, false, "", " -ss 0 -t 2", " -s 160x120 -qscale 4 ", ".flv"},
    {"Swf", true, true, false, "", " -ss 0 -t 2", " -s 160x120 -qscale 4 ", ".swf"},
    {"Avi", true, true, false, "", " -ss 0 -t 2", " -s 160x120 -qscale 4 ", ".avi"},
    {"Wav", false, true, false, "", " -ss 0 -t 2", " -s 160x120 -qscale 4 ", ".wav"},
    {"Mp3", false, true, false, "", " -ss 0 -t 2", " -s 160x120 -qscale 4 ", ".mp3"},
    {"ThreeGp", true, true, false, "", " -ss 0 -t 2",
     "-ac 1 -ar 8000 -b:a 12.2k -vf \"scale=176:144\" -sn  -qscale 4 ", ".3gp"},
    {"SoundPreMerge", false, true, false, "", "", "-c:a libmp3lame -b:a 128k -ar 44100", ".mp3"},
    {"SeekAndLimitOnInput", false, false, true, " -ss 1 -t 1.5", "", " -s 160x120 -qscale 4 ", ".mp4"},
};

void PrintTo(const OracleCase &c, std::ostream *os) { *os << c.name; }

class EncoderOracle : public ::testing::TestWithParam<OracleCase> {
protected:
    static void SetUpTestSuite()
    {
        dir = new TempDir;
        video = MakeVideo(dir->file("video.mp4"), 2, 320, 240, 25, false);
        // Made 2.5 s long so that the -t 2 limit in the table has something to cut.
        sound = MakeSound(dir->file("sound.wav"), 2.5, 440, 44100, 1);
        av = MakeVideo(dir->file("av.mp4"), 3, 320, 240, 25, true);
    }
    static void TearDownTestSuite() { delete dir; }

    static TempDir *dir;
    static QString video, sound, av;
};
TempDir *EncoderOracle::dir = nullptr;
QString EncoderOracle::video, EncoderOracle::sound, EncoderOracle::av;

TEST_P(EncoderOracle, MatchesTheCommandLineTool)
{
    const OracleCase &c = GetParam();
    QStringList inputs, texts;
    if (c.videoInput)
        inputs << video, texts << c.inputText;
    if (c.avInput)
        inputs << av, texts << c.inputText;
    if (c.soundInput)
        inputs << sound, texts << c.soundText;

    const QString expectedFile = dir->file(QStringLiteral("cli_%1%2").arg(c.name, c.extension));
    QString error;
    ASSERT_TRUE(RunFfmpegText(inputs, texts, c.outputText, expectedFile, &error)) << error.toStdString();

    const QString outFile = dir->file(QStringLiteral("layer_%1%2").arg(c.name, c.extension));
    auto encoder = QxTranscoderLibrary()->CreateEncoder();
    for (int i = 0; i < inputs.size(); ++i) {
        TInputOptions in;
        ResetInputOptions(in);
        in.Options = texts[i];
        // The first input opens task 0 and each later input joins it, matching the several -i
        // inputs that ffmpeg merges into one output.
        const int r = i == 0 ? encoder->AddTask(inputs[i], in) : encoder->AddInput(0, inputs[i], in);
        ASSERT_GE(r, 0) << encoder->LastErrorMessage().toStdString();
    }
    TOutputOptions out;
    ResetOutputOptions(out);
    out.Options = c.outputText;
    ASSERT_GE(encoder->SetOutput(0, outFile, out), 0) << encoder->LastErrorMessage().toStdString();
    const TTerminateInfo end = RunFirstTask(*encoder);
    ASSERT_FALSE(end.Exception) << end.ExceptionMsg.toStdString();
    EXPECT_TRUE(end.Finished);

    const ProbedFile expected = Probe(expectedFile, true);
    const ProbedFile actual = Probe(outFile, true);
    // The stream counts must match first; then each reference stream is looked up by kind, so the
    // order of streams in the file does not matter.
    ASSERT_EQ(actual.streams.size(), expected.streams.size());
    // Duration slack starts at 50 ms and widens to one frame for video: 25 fps gives 1/25 = 0.04
    // s, so it stays 0.05, while 10 fps would give 0.1 s.
    double frameTime = 0.05;
    for (const ProbedStream &e : expected.streams) {
        SCOPED_TRACE(e.kind.toStdString());
        const ProbedStream *a = actual.find(e.kind);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->codec, e.codec);
        EXPECT_EQ(a->width, e.width);
        EXPECT_EQ(a->height, e.height);
        EXPECT_EQ(a->sampleRate, e.sampleRate);
        EXPECT_EQ(a->channels, e.channels);
        if (e.kind == "video") {
            EXPECT_NEAR(a->frameRate, e.frameRate, 0.01);
            frameTime = std::max(frameTime, 1 / e.frameRate);
        }
    }
    // A zero reference duration would make the closeness check meaningless.
    ASSERT_GT(expected.duration, 0);
    EXPECT_NEAR(actual.duration, expected.duration, frameTime);
}

TEST_F(EncoderOracle, QscaleSetsThePictureQualityAsOnTheCommandLine)
{
    // -qscale is the pictures' quality only; sound keeps its bit rate.
    const struct {
        const char *text;
        bool fromSound;
        const char *extension;
    } cases[] = {
        {" -c:v mpeg4 -qscale 4 ", false, ".avi"},
        {" -c:v mpeg4 -qscale 31 ", false, ".avi"},
        {" -s 160x120 -qscale 20 ", false, ".avi"},
        {" -s 160x120 -qscale 4 ", true, ".mp3"},
        {"-c:a libmp3lame  -b:a 128k -ar 44100 -c:v mpeg4  -b:v 320k -qscale 4 ", true, ".mp4"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const QString input = c.fromSound ? sound : video;
        // Each row reuses the same two file names, overwriting the previous row's files.
        const QString expectedFile = dir->file(QStringLiteral("cli_quality%1").arg(c.extension));
        QString error;
        ASSERT_TRUE(RunFfmpegText({input}, {""}, c.text, expectedFile, &error)) << error.toStdString();
        const QString outFile = dir->file(QStringLiteral("layer_quality%1").arg(c.extension));
        auto encoder = QxTranscoderLibrary()->CreateEncoder();
        ASSERT_EQ(encoder->AddTask(input, TInputOptions()), 0);
        TOutputOptions out;
        out.Options = c.text;
        ASSERT_EQ(encoder->SetOutput(0, outFile, out), 0) << encoder->LastErrorMessage().toStdString();
        encoder->StartTask(1);
        // StartTask returns at once, so the test polls Finished; if WaitFor returns false, the
        // encoder never reported the end.
        ASSERT_TRUE(WaitFor([&] { return encoder->Finished(); }));
        // File sizes are compared rather than probe fields, because the quality scale shows only
        // in how many bytes the pictures take.
        const double expected = QFileInfo(expectedFile).size();
        // Within a fifth: a single-threaded encoder (under ThreadSanitizer)
        // codes slightly smaller; an ignored quality misses by a factor of three.
        EXPECT_NEAR(QFileInfo(outFile).size(), expected, expected * 0.2);
    }
}

TEST_F(EncoderOracle, SoundThatStartsAfterThePictureKeepsItsPlace)
{
    const QString late = dir->file("late_sound.mp4");
    // -itsoffset shifts the sine half a second later, so the source's sound begins at 0.5 s while
    // its pictures begin at 0.
    RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=3", "-itsoffset", "0.5", "-f", "lavfi", "-i",
               "sine=frequency=440:sample_rate=44100:duration=2", "-c:v", "mpeg4", "-c:a", "aac", late});
    for (const char *extension : {".mp4", ".avi"}) {
        SCOPED_TRACE(extension);
        const QString outFile = dir->file(QStringLiteral("layer_late%1").arg(extension));
        auto encoder = QxTranscoderLibrary()->CreateEncoder();
        ASSERT_EQ(encoder->AddTask(late, TInputOptions()), 0);
        TOutputOptions out;
        out.Options = " -s 160x120 -qscale 4 ";
        ASSERT_EQ(encoder->SetOutput(0, outFile, out), 0) << encoder->LastErrorMessage().toStdString();
        encoder->StartTask(1);
        ASSERT_TRUE(WaitFor([&] { return encoder->Finished(); }));
        EXPECT_LT(MaxVolumeDb(outFile, 0.05, 0.3), -60); // still silent where the source is
        // After the offset the tone must be clearly audible; together with the silence check
        // above, this shows the sound was placed at its offset and not moved to the start.
        EXPECT_GT(MaxVolumeDb(outFile, 0.7, 0.5), -30);
    }
}

INSTANTIATE_TEST_SUITE_P(OptionTexts, EncoderOracle, ::testing::ValuesIn(Cases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
