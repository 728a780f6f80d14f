#pragma once

// Helpers of the media tools' end-to-end tests: media made and checked with
// the ffmpeg, ffprobe, gifsicle and ImageMagick command-line tools.

#include "support/ToolRun.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <vector>

// testsrc2 video (with a sine when withAudio).
QString MakeVideo(const QString &path, double seconds, int width, int height, int rate, bool withAudio);

// Every video frame's presentation time in seconds, in order.
std::vector<double> FrameTimes(const QString &path);

// The frames ffmpeg makes of [start, start + length) seconds of a video at `rate`.
std::vector<QImage> DecodeSpan(const QString &path, int start, int length, double rate, int width, int height);

// The best PSNR of a frame against the reference frames within `reach` of `index`.
double BestPsnrNear(const QImage &frame, const std::vector<QImage> &reference, int index, int reach);

// Peak signal-to-noise ratio (dB) of two pictures of one size.
double Psnr(const QImage &a, const QImage &b);
