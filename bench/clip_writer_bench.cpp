// Writing effect clips: a 25-frame 1280 × 720 clip and a 100-frame 1080p clip
// (time and peak memory), counting the 100-frame clip's images with the
// parameters-only GIF reader, and the time per frame at 10, 30 and 100 frames
// of 720p, which must stay flat: the clip is written in one pass. These
// clips give every frame its own record, so none is written from another's
// bytes. The default transition clip (5 moving frames and 5 held ones of the
// picture itself) is timed with its held frames reused and, for comparison,
// encoded one by one.
#include "BenchSupport.h"
#include "gif/ClipFrameList.h"
#include "gif/ClipWriter.h"
#include "gif/GifFilterReader.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>

namespace {

QTemporaryDir *g_dir = nullptr;
std::map<int, double> g_msPerFrame; // frames -> ms per frame at 720p

// A transition-like frame: a picture half revealed over another, with noise,
// so every frame has its own colours.
QImage Frame(int width, int height, int index)
{
    QImage image(width, height, QImage::Format_BGR888);
    unsigned state = 977u * unsigned(index + 1);
    const int edge = width * (index % 25) / 25;
    for (int y = 0; y < height; ++y) {
        uchar *p = image.scanLine(y);
        for (int x = 0; x < width; ++x, p += 3) {
            state = state * 1664525u + 1013904223u;
            const int n = int(state >> 29) - 4;
            if (x < edge) {
                p[0] = uchar(std::clamp(int(127 + 120 * std::sin(x * 0.01 + y * 0.004)) + n, 0, 255));
                p[1] = uchar(std::clamp(y * 255 / height + n, 0, 255));
                p[2] = uchar(std::clamp(x * 255 / width + n, 0, 255));
            } else {
                p[0] = uchar(std::clamp(200 - y * 100 / height + n, 0, 255));
                p[1] = uchar(std::clamp(60 + x * 120 / width + n, 0, 255));
                p[2] = uchar(std::clamp(int(90 + 80 * std::cos(y * 0.01)) + n, 0, 255));
            }
        }
    }
    return image;
}

// Peak resident memory since the last ResetPeakMemory(), in MB.
double PeakMemoryMb()
{
    return double(ProcessStatusKb("VmHWM:")) / 1024.0;
}

// Saves the clip once per iteration; the mean time in milliseconds.
double TimeSaves(benchmark::State &state, TImgMView &view, const QString &path)
{
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!view.MIO().SaveToFile(path))
            state.SkipWithError("cancelled");
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    return total / double(state.iterations());
}

// Writes a clip of `count` frames; the distinct pictures are made once (25
// of them, as a transition clip captures at most 25) and repeated, each
// repeat with a delay of its own so that every frame is encoded.
void WriteClip(benchmark::State &state, int width, int height, int count, const QString &name)
{
    TImgMView view;
    QList<QImage> distinct;
    for (int i = 0; i < std::min(count, 25); ++i)
        distinct.append(Frame(width, height, i));
    for (int i = 0; i < count; ++i)
        view.AppendImage(distinct[i % distinct.size()]);
    for (int i = 0; i < count; ++i)
        view.MIO().Params(i)->GifDelay = 4 + i / int(distinct.size());
    const QString path = g_dir->filePath(name);
    ResetPeakMemory();
    const double ms = TimeSaves(state, view, path);
    state.counters["ms"] = ms;
    state.counters["ms_per_frame"] = ms / count;
    state.counters["peak_MB"] = PeakMemoryMb();
    state.counters["frames_MB"] = double(width) * height * 3 * distinct.size() / 1048576.0;
    state.counters["file_MB"] = double(QFile(path).size()) / 1048576.0;
    if (width == 1280)
        g_msPerFrame[count] = ms / count;
}

void BM_Clip25Frames720p(benchmark::State &state) { WriteClip(state, 1280, 720, 25, "clip720.gif"); }
BENCHMARK(BM_Clip25Frames720p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_Clip100Frames1080p(benchmark::State &state) { WriteClip(state, 1920, 1080, 100, "clip1080.gif"); }
BENCHMARK(BM_Clip100Frames1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_CountFramesOf100Frame1080pClip(benchmark::State &state)
{
    const QString path = g_dir->filePath(QStringLiteral("clip1080.gif"));
    if (!QFile::exists(path)) {
        state.SkipWithError("run BM_Clip100Frames1080p first");
        return;
    }
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        QImage bitmap, mask;
        int count = 0;
        std::atomic<bool> cancel{false};
        TIOParamsVals params;
        ReadGifStream(file, bitmap, count, true, mask, true, TClipProgress{{}, &cancel}, params);
        if (count != 100)
            state.SkipWithError("wrong frame count");
    }
}
BENCHMARK(BM_CountFramesOf100Frame1080pClip)->Unit(benchmark::kMicrosecond);

void BM_ClipFrames720p(benchmark::State &state)
{
    const int count = int(state.range(0));
    WriteClip(state, 1280, 720, count, QStringLiteral("linear%1.gif").arg(count));
}
BENCHMARK(BM_ClipFrames720p)->Arg(10)->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The default transition clip at 720p: 5 moving frames, then the picture
// held for 5 frames. Argument 1: the held frames share one record and are
// encoded once; 0: each has a delay of its own, so each is encoded.
std::map<int, double> g_defaultClipMs; // reuse -> ms
void BM_DefaultTransitionClip720p(benchmark::State &state)
{
    const bool reuse = state.range(0) != 0;
    TImgMView view;
    for (int i = 0; i < 5; ++i)
        view.AppendImage(Frame(1280, 720, 4 * i));
    const QImage picture = Frame(1280, 720, 24);
    for (int i = 0; i < 5; ++i)
        view.AppendImage(picture);
    for (int i = 0; i < view.ImageCount(); ++i)
        view.MIO().Params(i)->GifDelay = reuse || i < 5 ? 10 : 10 + i;
    const std::clock_t cpuStart = std::clock(); // all threads of the process
    const double ms = TimeSaves(state, view, g_dir->filePath(QStringLiteral("default.gif")));
    state.counters["ms"] = ms;
    state.counters["cpu_ms"] = 1000.0 * double(std::clock() - cpuStart) / CLOCKS_PER_SEC / double(state.iterations());
    g_defaultClipMs[reuse ? 1 : 0] = ms;
}
BENCHMARK(BM_DefaultTransitionClip720p)
    ->Arg(0)
    ->Arg(1)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    if (const int failed = RunGuiBenchmarks(argc, argv, g_dir))
        return failed;
    for (const auto &[frames, ms] : g_msPerFrame)
        std::printf("1280x720, %3d frames: %.1f ms per frame\n", frames, ms);
    if (g_defaultClipMs.size() == 2)
        std::printf("default transition clip 1280x720: %.0f ms held frames reused, %.0f ms each encoded, ratio %.2f\n",
                    g_defaultClipMs[1], g_defaultClipMs[0], g_defaultClipMs[1] / g_defaultClipMs[0]);
    return 0;
}
