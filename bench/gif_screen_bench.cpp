// GIFs of a few bytes declaring a frame far larger than their logical screen
// (32767 × 32767 on 64 × 64): turning one a quarter turn in place, as the
// rotate commands do in the GUI thread, and reading one lying under an
// effect clip's name (the kept-clip check, then the slot's frame), each
// beside the same job on a GIF whose frame fills the screen. Both must cost
// what the screen holds: well under a second and a few megabytes, where the
// whole frame took a minute and gigabytes. `peak_mb` is how far the peak
// resident memory rose above what the process held before the job.
#include "BenchSupport.h"
#include "compose/EffectClipFrames.h"
#include "compose/PictureRotate.h"
#include "support/GiantGif.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QTemporaryDir *g_dir = nullptr;

// The 64 × 64 screen with a frame of `side` × `side` from its corner.
QString WriteGif(const QString &name, int side)
{
    const QString path = g_dir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(GiantFrameGifBytes(64, 64, side, side)) < 0)
        return {};
    return path;
}

template <class Job>
void RunMeasured(benchmark::State &state, Job &&job)
{
    const long before = ProcessStatusKb("VmRSS:");
    ResetPeakMemory();
    for (auto _ : state)
        job(state);
    const long peak = ProcessStatusKb("VmHWM:");
    if (before >= 0 && peak >= 0)
        state.counters["peak_mb"] = double(peak - before) / 1024.0;
}

void BM_RotateGif(benchmark::State &state)
{
    const int side = int(state.range(0));
    RunMeasured(state, [&](benchmark::State &s) {
        s.PauseTiming();
        const QString path = WriteGif(QStringLiteral("turned.gif"), side); // a turn rewrites it
        s.ResumeTiming();
        RotatePictureFile(path, true, QString(), 90, Qt::white);
    });
}
BENCHMARK(BM_RotateGif)->Arg(64)->Arg(32767)->ArgName("frame_side")->Unit(benchmark::kMillisecond);

void BM_ReadClip(benchmark::State &state)
{
    const QString path = WriteGif(QStringLiteral("clip.gif"), int(state.range(0)));
    RunMeasured(state, [&](benchmark::State &) {
        benchmark::DoNotOptimize(DecodedClipFrameCount(path));
        TEffectClipFrames clip(path);
        QImage bitmap;
        clip.RenderFrame(0, bitmap);
        benchmark::DoNotOptimize(bitmap.constBits());
    });
}
BENCHMARK(BM_ReadClip)->Arg(64)->Arg(32767)->ArgName("frame_side")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunGuiBenchmarks(argc, argv, g_dir);
}
