// Videos that are stored turned (phones record upright pictures as sideways
// frames with a rotation in the stream's display matrix) come out upright, as
// the ffmpeg command-line tool turns them.

#include "MediaTools_support.h"

#include "platform/transcoder/Transcoder.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The first picture of a video as rgb24 bytes, decoded by ffmpeg (which
// itself turns a picture that carries a rotation).
QByteArray firstPicture(const QString &video, const QString &raw)
{
    // ffmpeg writes the first frame as raw rgb24; a file that cannot be opened gives an empty
    // array.
    RunFfmpeg({"-i", video, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", raw});
    QFile file(raw);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

double psnr(const QByteArray &a, const QByteArray &b)
{
    // Empty or unequal inputs score 0, so the check above 30 then fails.
    if (a.isEmpty() || a.size() != b.size())
        return 0;
    double sum = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const double d = double(uchar(a[i])) - double(uchar(b[i]));
        sum += d * d;
    }
    const double mse = sum / double(a.size());
    // Identical pictures have an MSE of 0 and get 99 instead of infinity; an MSE of 1 gives
    // 10*log10(65025), about 48.1.
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST(Orientation, ARotatedVideoComesOutUprightAsOnTheCommandLine)
{
    TempDir dir;
    const QString upright = MakeVideo(dir.file("upright.mp4"), 1, 96, 48, 10, false);
    // The same output text drives both ffmpeg and the transcoder, so only their handling of the
    // rotation differs.
    const QString output = " -c:v mpeg4 -qscale 2 ";
    for (const int degrees : {90, 180, 270}) {
        SCOPED_TRACE(degrees);
        const QString turned = dir.file(QStringLiteral("turned%1.mp4").arg(degrees));
        // Stream copy keeps the frames as they are and only adds the rotation tag to the video
        // stream.
        RunFfmpeg({"-i", upright, "-c", "copy", "-metadata:s:v:0", QStringLiteral("rotate=%1").arg(degrees), turned});

        const QString expectedFile = dir.file(QStringLiteral("cli%1.mp4").arg(degrees));
        QString error;
        ASSERT_TRUE(RunFfmpegText({turned}, {""}, output, expectedFile, &error)) << error.toStdString();

        const QString actualFile = dir.file(QStringLiteral("layer%1.mp4").arg(degrees));
        auto encoder = QxTranscoderLibrary()->CreateEncoder();
        TInputOptions in;
        ResetInputOptions(in);
        ASSERT_GE(encoder->AddTask(turned, in), 0) << encoder->LastErrorMessage().toStdString();
        TOutputOptions out;
        ResetOutputOptions(out);
        out.Options = output;
        ASSERT_GE(encoder->SetOutput(0, actualFile, out), 0) << encoder->LastErrorMessage().toStdString();
        const TTerminateInfo end = RunFirstTask(*encoder);
        ASSERT_FALSE(end.Exception) << end.ExceptionMsg.toStdString();

        const ProbedFile expectedFacts = Probe(expectedFile);
        const ProbedFile actualFacts = Probe(actualFile);
        const ProbedStream *expected = expectedFacts.find("video");
        const ProbedStream *actual = actualFacts.find("video");
        ASSERT_TRUE(expected && actual);
        // The sizes are compared with ffmpeg's result rather than with fixed numbers, so the swap
        // of width and height at 90 and 270 degrees is checked against ffmpeg's own choice.
        EXPECT_EQ(actual->width, expected->width);
        EXPECT_EQ(actual->height, expected->height);
        // The 30 dB threshold allows for encoding losses while still catching a wrongly turned
        // picture.
        EXPECT_GT(psnr(firstPicture(actualFile, dir.file("a.rgb")), firstPicture(expectedFile, dir.file("e.rgb"))),
                  30);
    }
}

} // namespace
