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

#include "common/StopFlag.h"
#include "platform/Application.h"
#include "platform/EngineLoader.h"
#include "tools/Video2Gif.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

bool RunTool(const QStringList &arguments, long *peakKb = nullptr)
{
    QProcess p;
    QStringList args = QStringList{"-f", "%M", "ffmpeg", "-y", "-v", "error", "-nostdin"} + arguments;
    p.start("/usr/bin/time", args);
    const bool ok = p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (peakKb) {
        const QList<QByteArray> lines = p.readAllStandardError().trimmed().split('\n');
        *peakKb = lines.isEmpty() ? -1 : lines.last().trimmed().toLong();
    }
    return ok;
}

bool LoadEngine()
{
    QString error;
    for (const char *folder : {"/usr/lib/x86_64-linux-gnu/", "/usr/lib/aarch64-linux-gnu/", "/usr/lib64/", "/usr/lib/"})
        if (QFile::exists(QString::fromLatin1(folder) + EngineLoadOrder().first()) &&
            LoadEngineLibraries(QString::fromLatin1(folder), error))
            return true;
    return false;
}

// The process's resident set now and at its peak (kB), from /proc.
long StatusKb(const char *key)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toLong();
    return -1;
}

void ResetPeak()
{
    QFile clear("/proc/self/clear_refs");
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

void BM_VideoToGifAgainstTool(benchmark::State &state)
{
    if (!LoadEngine()) {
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
    if (!RunTool({"-f", "lavfi", "-i", source, "-c:v", "mpeg4", "-q:v", "3", video})) {
        state.SkipWithError("ffmpeg cannot make the video");
        return;
    }
    double programSeconds = 0, toolSeconds = 0;
    long programPeakKb = 0, toolPeakKb = 0;
    for (auto _ : state) {
        StopRequested = false;
        ResetPeak();
        const long before = StatusKb("VmRSS:");
        QElapsedTimer timer;
        timer.start();
        try {
            VideoToGif(video, dir.filePath("program.gif"), 10, 5, 15);
        } catch (const std::exception &e) {
            state.SkipWithError(e.what());
            return;
        }
        programSeconds += timer.nsecsElapsed() / 1e9;
        programPeakKb = std::max(programPeakKb, StatusKb("VmHWM:") - before);

        long peak = 0;
        timer.restart();
        if (!RunTool({"-ss", "5", "-t", "10", "-i", video, "-vf",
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QxApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
