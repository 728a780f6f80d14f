#pragma once

// Helpers of the transcoder tests: media made with the ffmpeg command-line
// tool, stream facts read with ffprobe, and waiting for GUI-thread events.

#include "support/WaitFor.h"

#include "platform/transcoder/Transcoder.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

// Runs ffmpeg with the arguments ("-y -v error" in front); fails the test on error.
void RunFfmpeg(const QStringList &arguments);
// The colour (r, g, b) at the centre of the picture shown at `seconds`.
QColor PictureColourAt(const QString &path, double seconds);
// The mean colours of the top and the bottom half of the picture shown at `seconds`.
std::pair<QColor, QColor> PictureHalvesAt(const QString &path, double seconds);

// The loudest sample (dB) of the sound between start and start + length seconds.
double MaxVolumeDb(const QString &path, double start, double length);

// Runs ffmpeg with an option text split as the transcoder splits it.
bool RunFfmpegText(const QStringList &inputs, const QStringList &inputTexts, const QString &outputText,
                   const QString &output, QString *error = nullptr);

struct ProbedStream {
    QString kind;  // "video" or "audio"
    QString codec;
    int width = 0;
    int height = 0;
    int sampleRate = 0;
    int channels = 0;
    double frameRate = 0;
    int frames = 0; // counted when asked
};

struct ProbedFile {
    double duration = -1; // seconds
    std::vector<ProbedStream> streams;
    const ProbedStream *find(const QString &kind) const;
};

ProbedFile Probe(const QString &path, bool countFrames = false);

// Starts the encoder's task 0, waits until every task has ended and returns
// that task's own end event (a guard failure is reported as a test failure).
TTerminateInfo RunFirstTask(TFFEncoder &encoder);

// Small test media: testsrc video (with a sine when withAudio) and sine sounds.
QString MakeVideo(const QString &path, double seconds, int width, int height, int rate, bool withAudio);
QString MakeSound(const QString &path, double seconds, int frequency = 440, int sampleRate = 44100, int channels = 1);
