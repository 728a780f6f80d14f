// A slideshow with effect clips, against the ffmpeg command-line tool making
// a slideshow of the same pictures with 19 cross-fades ("xfade") of 1 s:
// 20 pictures of 1600x1200, 2 s slots of 10 clip frames, a 40 s soundtrack,
// into a 1280x720 mp4 (mpeg4 -qscale 4, mp2, 15 fps). The program runs twice
// per iteration: first with an empty clip cache (every clip is made), then
// with the clips cached. "first_ratio" and "cached_ratio" are program time /
// tool time, from the click on "转换" to the end report in this process;
// "peak_mb" is this process's peak resident memory (the program runs in it).
// The same two runs are also made as whole processes from start to exit, the
// program started as a user starts it (the bench driver, a child process)
// and alternated with the tool: "process_first_ratio" (goal 0.35 or below),
// "process_cached_ratio" (goal 0.10 or below), "process_peak_mb" against
// "tool_peak_mb". "held_psnr_db" compares the centre of a frame that holds the
// first picture (1.33 s in) with the same frame of the program's slideshow
// without effects; the goal is 45 dB or more.
//
// In this process the main window runs offscreen with answered dialogs and
// the engine is loaded from the system's FFmpeg folder; the driver installs
// and loads the engine it carries, as the program does.

#include "BenchSupport.h"
#include "SlideshowBenchSupport.h"
#include "app/MainWindow.h"
#include "common/Random.h"
#include "platform/Folders.h"
#include "tests/support/ImageDiff.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QProcess>
#include <QSpinBox>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

#include <sys/resource.h>

namespace {

constexpr int PictureCount = 20;
constexpr int SoundSeconds = 40;

AnsweringDialogs *answers = nullptr;

// Frame `index` of a video, decoded by the ffmpeg tool; null when it fails.
QImage VideoFrame(const QString &path, int index, QSize size)
{
    QProcess tool;
    tool.start("ffmpeg", {"-v", "error", "-nostdin", "-i", path, "-vf", QStringLiteral("select=eq(n\\,%1)").arg(index),
                          "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    if (!tool.waitForFinished(-1) || tool.exitCode() != 0)
        return {};
    const QByteArray raw = tool.readAllStandardOutput();
    if (raw.size() != qsizetype(size.width()) * size.height() * 3)
        return {};
    return QImage(reinterpret_cast<const uchar *>(raw.constData()), size.width(), size.height(), size.width() * 3,
                  QImage::Format_RGB888)
        .copy();
}

double PeakMb(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_maxrss / 1024.0;
}

constexpr int ClipSeed = 2026;

// The tool's job: every picture fitted on white for 3 s, each cross-faded
// into the next over 1 s starting every 2 s, with the soundtrack.
QStringList ToolArguments(const QStringList &pictures, const QString &sound, const QString &output)
{
    QStringList arguments;
    for (const QString &picture : pictures)
        arguments << "-loop" << "1" << "-t" << "3" << "-i" << picture;
    arguments << "-i" << sound;
    QString graph;
    for (int i = 0; i < pictures.size(); ++i)
        graph += QStringLiteral("[%1:v]scale=1280:720:force_original_aspect_ratio=decrease,"
                                "pad=1280:720:(ow-iw)/2:(oh-ih)/2:color=white,fps=15,format=yuv420p[s%1];")
                     .arg(i);
    QString last = QStringLiteral("s0");
    for (int i = 1; i < pictures.size(); ++i) {
        const QString next = QStringLiteral("x%1").arg(i);
        graph += QStringLiteral("[%1][s%2]xfade=transition=fade:duration=1:offset=%3[%4]")
                     .arg(last)
                     .arg(i)
                     .arg(2 * i)
                     .arg(next);
        if (i + 1 < pictures.size())
            graph += ';';
        last = next;
    }
    arguments << "-filter_complex" << graph << "-map" << QStringLiteral("[%1]").arg(last) << "-map"
              << QStringLiteral("%1:a").arg(pictures.size()) << "-r" << "15" << "-c:v" << "mpeg4" << "-qscale:v"
              << "4" << "-c:a" << "mp2" << "-t" << "42" << output;
    return arguments;
}

void BM_EffectSlideshowAgainstXfade(benchmark::State &state)
{
    SlideshowBenchInputs inputs;
    if (!inputs.Prepare(state, PictureCount, SoundSeconds))
        return;
    const auto &[dir, pictures, sound] = inputs;

    TForm1 form;
    OpenSlideshowForm(form, pictures, sound);
    form.ck_image->setChecked(true);
    form.e_count->setValue(10);
    form.e_count0->setValue(5);
    form.SeedClipGenerator = [] { SetRandSeed(ClipSeed); };

    const QStringList jobArguments = QStringList{"--size", "1280x720", "--delay", "2000", "--effects", "10,5",
                                                 "--seed", QString::number(ClipSeed), "--sound", sound} +
                                     pictures;
    const WholeProgramRunner wholeProgram(dir.filePath("whole"));
    if (!wholeProgram.Install(state, dir.filePath("process.mp4"), jobArguments))
        return;

    double firstSeconds = 0, cachedSeconds = 0, toolSeconds = 0;
    double processFirstSeconds = 0, processCachedSeconds = 0;
    long processPeakKb = 0, toolPeakKb = 0;
    for (auto _ : state) {
        answers->clearClips = true;
        if (!ConvertAsUser(form, *answers, dir.filePath("first.mp4"), firstSeconds)) {
            state.SkipWithError("the program's first conversion failed");
            return;
        }
        answers->clearClips = false;
        if (!ConvertAsUser(form, *answers, dir.filePath("cached.mp4"), cachedSeconds)) {
            state.SkipWithError("the program's cached conversion failed");
            return;
        }
        const ChildProcessRun tool = RunFfmpegProcess(ToolArguments(pictures, sound, dir.filePath("tool.mp4")));
        const ChildProcessRun processFirst = wholeProgram.Run(dir.filePath("process.mp4"), jobArguments);
        const ChildProcessRun processCached =
            wholeProgram.Run(dir.filePath("process.mp4"), QStringList{"--keep-clips"} + jobArguments);
        if (!tool.ok || !processFirst.ok || !processCached.ok) {
            state.SkipWithError(tool.ok ? "the whole program's conversion failed" : "ffmpeg failed");
            return;
        }
        toolSeconds += tool.seconds;
        processFirstSeconds += processFirst.seconds;
        processCachedSeconds += processCached.seconds;
        processPeakKb = std::max({processPeakKb, processFirst.peakKb, processCached.peakKb});
        toolPeakKb = std::max(toolPeakKb, tool.peakKb);
    }
    // The same slideshow without effects, for the held frame's yardstick.
    form.ck_image->setChecked(false);
    double plainSeconds = 0;
    if (!ConvertAsUser(form, *answers, dir.filePath("plain.mp4"), plainSeconds)) {
        state.SkipWithError("the program's conversion without effects failed");
        return;
    }
    const QSize frameSize(1280, 720);
    const QRect centre(320, 180, 640, 360);
    // Slot 1's held frames run from 1 s to 2 s; 1.33 s in, the frame is
    // coded against the moving frames before it.
    const int heldFrame = 20;
    const QImage withEffects = VideoFrame(dir.filePath("first.mp4"), heldFrame, frameSize);
    const QImage withoutEffects = VideoFrame(dir.filePath("plain.mp4"), heldFrame, frameSize);
    if (withEffects.isNull() || withoutEffects.isNull()) {
        state.SkipWithError("ffmpeg cannot decode the held frame");
        return;
    }
    SetProgramFolderOverride({});
    const double n = double(state.iterations());
    state.counters["held_psnr_db"] = Psnr(withEffects.copy(centre), withoutEffects.copy(centre));
    state.counters["first_s"] = firstSeconds / n;
    state.counters["cached_s"] = cachedSeconds / n;
    state.counters["tool_s"] = toolSeconds / n;
    state.counters["first_ratio"] = firstSeconds / toolSeconds;
    state.counters["cached_ratio"] = cachedSeconds / toolSeconds;
    state.counters["peak_mb"] = PeakMb(RUSAGE_SELF);
    state.counters["process_first_s"] = processFirstSeconds / n;
    state.counters["process_cached_s"] = processCachedSeconds / n;
    state.counters["process_first_ratio"] = processFirstSeconds / toolSeconds;
    state.counters["process_cached_ratio"] = processCachedSeconds / toolSeconds;
    state.counters["process_peak_mb"] = PeakMegabytes(processPeakKb);
    state.counters["tool_peak_mb"] = PeakMegabytes(toolPeakKb);
}
BENCHMARK(BM_EffectSlideshowAgainstXfade)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunSlideshowBenchmarks(argc, argv, answers);
}
