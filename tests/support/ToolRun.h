#pragma once

// Outside command-line tools (ffmpeg, ffprobe, ...) run by end-to-end tests to
// make their media and to check the program's.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <vector>

// Runs a tool and returns its standard output; fails the test (or sets ok)
// when it does not end well.
QByteArray RunTool(const QString &program, const QStringList &arguments, bool *ok = nullptr);

// Runs ImageMagick's convert; false when it is not installed (the caller
// skips what needs it). A run that does not end well fails the test.
bool RunConvert(const QStringList &arguments);

// The value of a ratio as ffprobe writes it ("30000/1001"); 0 for "0/0" or
// anything else.
double ProbedRatio(const QString &text);

// Every stored video frame of a file, decoded by ffmpeg to RGB888 at
// width x height (the video's own size).
std::vector<QImage> DecodeFrames(const QString &path, int width, int height);

// The width x height RGB888 frames that follow one another in `raw`.
std::vector<QImage> SplitRgbFrames(const QByteArray &raw, int width, int height);

// A mono 44.1 kHz sine of `seconds`, made by ffmpeg; returns `path`.
QString MakeSound(const QString &path, double seconds, int frequency = 440);

// What ffprobe tells of a media file.
struct ProbedMedia {
    bool ok = false;
    double duration = -1;      // the container's, in seconds
    double audioDuration = -1; // the audio stream's, in seconds
    QString videoCodec, audioCodec;
    int width = 0, height = 0, sampleRate = 0;
    double frameRate = 0;     // the video's average rate
    double baseFrameRate = 0; // the video's real base rate
};
ProbedMedia ProbeMediaFile(const QString &path);
