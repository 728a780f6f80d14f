/*
 * Builds and measures test media through the ffmpeg and ffprobe command-line tools, each run by
 * RunTool. MakeVideo writes a synthetic clip, FrameTimes lists its frame timestamps, and
 * DecodeSpan decodes a stretch of it to RGB pictures. Psnr and BestPsnrNear then score decoded
 * frames against reference frames, allowing a small timing slip.
 */
#include "MediaTools_support.h"


#include <gtest/gtest.h>

#include <cmath>

// Returns the path it was given, so a call can stand wherever the new file's name is needed.
QString MakeVideo(const QString &path, double seconds, int width, int height, int rate, bool withAudio)
{
    QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i",
                     QStringLiteral("testsrc2=size=%1x%2:rate=%3:duration=%4").arg(width).arg(height).arg(rate).arg(seconds)};
    // The sine is a second lavfi input, so the clip gets an audio stream only when withAudio is
    // set.
    if (withAudio)
        args << "-f" << "lavfi" << "-i" << QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds);
    args << "-c:v" << "mpeg4" << "-q:v" << "2" << path;
    RunTool("ffmpeg", args);
    return path;
}

std::vector<double> FrameTimes(const QString &path)
{
    const QByteArray text = RunTool("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                                "frame=pts_time", "-of", "csv=p=0", path});
    std::vector<double> times;
    // Blank lines, such as the one after the final newline, are skipped, so every entry in the
    // result is a frame time.
    for (const QByteArray &line : text.split('\n'))
        if (!line.trimmed().isEmpty())
            times.push_back(line.trimmed().toDouble());
    return times;
}

double Psnr(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    const QImage y = b.convertToFormat(QImage::Format_RGB888);
    // Pictures of different sizes score 0 dB, below any threshold a comparison would pass.
    if (x.size() != y.size())
        return 0;
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar *p = x.constScanLine(row);
        const uchar *q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 3; ++i) {
            const double d = double(p[i]) - double(q[i]);
            sum += d * d;
        }
    }
    const double mse = sum / (double(x.width()) * x.height() * 3);
    // Identical pictures would divide by zero, so they get 99 dB instead. Otherwise an MSE of 1
    // gives 10·log10(65025) ≈ 48.1 dB, and an MSE of 65025 gives 0 dB.
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

std::vector<QImage> DecodeSpan(const QString &path, int start, int length, double rate, int width, int height)
{
    // Putting -ss before -i seeks in the input, and -r resamples the output to `rate`, so the
    // result has about length × rate frames.
    const QByteArray raw = RunTool("ffmpeg", {"-v", "error", "-ss", QString::number(start), "-t", QString::number(length),
                                              "-i", path, "-r", QString::number(rate), "-f", "rawvideo", "-pix_fmt",
                                              "rgb24", "-"});
    return SplitRgbFrames(raw, width, height);
}

double BestPsnrNear(const QImage &frame, const std::vector<QImage> &reference, int index, int reach)
{
    double best = 0;
    // The window is clipped to the reference's bounds: index 0 with reach 1 compares frames 0 and
    // 1 only. An empty window leaves the result at 0.
    for (int j = std::max(0, index - reach); j <= index + reach && j < int(reference.size()); ++j)
        best = std::max(best, Psnr(frame, reference[size_t(j)]));
    return best;
}
