// Video to GIF as the user makes it, against the ffmpeg command-line tool
// doing the same job: a 10 s span of a 640x360 video at 10 frames a second,
// the program with its defaults (a palette of its own per frame, dithered),
// ffmpeg with a palette per frame (palettegen stats_mode=single, paletteuse
// new=1). "ratio" is program time / tool time (goal: 1 or below); the peak
// memory of each is printed beside it (the program's as the growth of its
// resident set during the run, the tool's as its whole resident set). The
// clip is a test pattern, plain (argument 0) or with grain (1).
//
// The engine is loaded from the system's FFmpeg folder, the transcoder layer
// from the build tree.

#include "BenchSupport.h"
#include "common/StopFlag.h"
#include "platform/Application.h"
#include "tools/Video2Gif.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void BM_VideoToGifAgainstTool(benchmark::State &state)
{
    if (!LoadSystemEngine()) {
        state.SkipWithError("the engine libraries or the transcoder layer cannot be loaded");
        return;
    }
    QTemporaryDir dir;
    // Argument 0: the test pattern (few colours); 1: the same with grain,
    // which gives every frame thousands of colours, as camera footage has.
    const QString video = dir.filePath("video.mp4");
    const QString source = state.range(0) == 0 ? QStringLiteral("testsrc2=size=640x360:rate=30:duration=20")
                                                : QStringLiteral("testsrc2=size=640x360:rate=30:duration=20,"
                                                                 "noise=alls=24:allf=t");
    if (!RunFfmpeg({"-f", "lavfi", "-i", source, "-c:v", "mpeg4", "-q:v", "3", video})) {
        state.SkipWithError("ffmpeg cannot make the video");
        return;
    }
    double programSeconds = 0, toolSeconds = 0;
    long programPeakKb = 0, toolPeakKb = 0;
    for (auto _ : state) {
        StopRequested = false;
        ResetPeakMemory();
        const long before = ProcessStatusKb("VmRSS:");
        QElapsedTimer timer;
        timer.start();
        try {
            VideoToGif(video, dir.filePath("program.gif"), 10, 5, 15);
        } catch (const std::exception &e) {
            state.SkipWithError(e.what());
            return;
        }
        programSeconds += timer.nsecsElapsed() / 1e9;
        programPeakKb = std::max(programPeakKb, ProcessStatusKb("VmHWM:") - before);

        long peak = 0;
        timer.restart();
        if (!RunFfmpeg({"-ss", "5", "-t", "10", "-i", video, "-vf",
                        "fps=10,split[a][b];[a]palettegen=stats_mode=single[p];[b][p]paletteuse=new=1",
                        dir.filePath("tool.gif")},
                       &peak)) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        toolSeconds += timer.nsecsElapsed() / 1e9;
        toolPeakKb = std::max(toolPeakKb, peak);
    }
    state.counters["program_s"] = programSeconds / state.iterations();
    state.counters["tool_s"] = toolSeconds / state.iterations();
    state.counters["ratio"] = programSeconds / toolSeconds;
    state.counters["program_peak_MB"] = double(programPeakKb) / 1024;
    state.counters["tool_peak_MB"] = double(toolPeakKb) / 1024;
}
BENCHMARK(BM_VideoToGifAgainstTool)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    PreferOffscreenPlatform();
    QxApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
