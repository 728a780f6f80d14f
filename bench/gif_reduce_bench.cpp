// 100 frames of 640 x 360 video, each reduced with the picture's defaults
// (octree framed by the system colours, Floyd-Steinberg) and written as one
// GIF, next to ffmpeg doing a palette per frame (palettegen + paletteuse) on
// the same frames into one GIF. The ratio printed at the end is our time over
// ffmpeg's.
#include "BenchSupport.h"
#include "gif/ColorReduction.h"
#include "gif/GifPicture.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int Width = 640, Height = 360, Frames = 100;

QTemporaryDir *g_dir = nullptr;
double g_oursMs = 0, g_ffmpegMs = 0;

QString RawPath()
{
    return g_dir->filePath(QStringLiteral("frames.bgr"));
}

// The frames as raw BGR24, made once by ffmpeg: a zoom with fine detail and a
// little grain, so every frame has thousands of colours.
const std::vector<QImage> &VideoFrames()
{
    static const std::vector<QImage> frames = [] {
        std::vector<QImage> out;
        const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        if (ffmpeg.isEmpty())
            return out;
        QProcess process;
        process.start(ffmpeg, {"-v", "error", "-y", "-f", "lavfi", "-i",
                               QStringLiteral("mandelbrot=size=%1x%2:rate=25,noise=alls=6:allf=t").arg(Width).arg(Height),
                               "-frames:v", QString::number(Frames), "-pix_fmt", "bgr24", "-f", "rawvideo", RawPath()});
        process.waitForFinished(-1);
        QFile file(RawPath());
        if (process.exitCode() != 0 || !file.open(QIODevice::ReadOnly))
            return out;
        const QByteArray all = file.readAll();
        const qsizetype frameBytes = qsizetype(Width) * Height * 3;
        for (int i = 0; i < Frames && (i + 1) * frameBytes <= all.size(); ++i) {
            QImage image(Width, Height, QImage::Format_BGR888);
            for (int y = 0; y < Height; ++y)
                std::memcpy(image.scanLine(y), all.constData() + i * frameBytes + qsizetype(y) * Width * 3,
                            size_t(Width) * 3);
            out.push_back(image);
        }
        return out;
    }();
    return frames;
}

void BM_ReduceAndWrite100Frames(benchmark::State &state)
{
    const std::vector<QImage> &frames = VideoFrames();
    if (frames.size() != Frames) {
        state.SkipWithError("ffmpeg could not make the frames");
        return;
    }
    const QString output = g_dir->filePath(QStringLiteral("ours.gif"));
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        TGIFPicture picture;
        for (const QImage &frame : frames)
            picture.AppendFrame(frame);
        picture.SaveToFile(output);
        total += Milliseconds(std::chrono::steady_clock::now() - start);
    }
    g_oursMs = total / double(state.iterations());
}
BENCHMARK(BM_ReduceAndWrite100Frames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ReduceOnly100Frames(benchmark::State &state)
{
    const std::vector<QImage> &frames = VideoFrames();
    if (frames.size() != Frames) {
        state.SkipWithError("ffmpeg could not make the frames");
        return;
    }
    for (auto _ : state)
        for (const QImage &frame : frames) {
            QImage source = frame;
            benchmark::DoNotOptimize(ReducePalette(source, prOctreeSystem, dkFloydSteinberg, 8).constBits());
        }
}
BENCHMARK(BM_ReduceOnly100Frames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_FfmpegPalettePerFrame100Frames(benchmark::State &state)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty() || VideoFrames().size() != Frames) {
        state.SkipWithError("ffmpeg is not installed");
        return;
    }
    const QStringList arguments = {
        "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgr24", "-s", QStringLiteral("%1x%2").arg(Width).arg(Height),
        "-r", "25", "-i", RawPath(), "-filter_complex",
        "split[a][b];[a]palettegen=stats_mode=single[p];[b][p]paletteuse=new=1:dither=floyd_steinberg",
        g_dir->filePath(QStringLiteral("ffmpeg.gif"))};
    g_ffmpegMs = TimeToolRuns(state, ffmpeg, arguments, "ffmpeg failed");
}
// Wall time of the child process, not this thread's CPU time.
BENCHMARK(BM_FfmpegPalettePerFrame100Frames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    if (const int failed = RunGuiBenchmarks(argc, argv, g_dir))
        return failed;
    if (g_oursMs > 0 && g_ffmpegMs > 0)
        std::printf("100 frames 640x360 reduced and written as one GIF: %.0f ms, ffmpeg %.0f ms, ratio %.2f\n",
                    g_oursMs, g_ffmpegMs, g_oursMs / g_ffmpegMs);
    return 0;
}
