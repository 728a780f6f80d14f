// A slideshow as the user makes it, against the ffmpeg command-line tool
// doing the same job, each measured twice: in this process from the click on
// "转换" to the end report ("program_s", "ratio"), and as whole processes
// from start to exit, the program started as a user starts it (the bench
// driver, a child process) and the tool alternated with it ("process_s",
// "process_ratio"; peak resident memory "process_peak_mb" against
// "tool_peak_mb", "peak_ratio"). Ratios are program / tool.
//
// - Anchor job: 20 pictures of 1600x1200 at 2 s each with a 40 s soundtrack,
//   into a 1280x720 mp4 (mpeg4 -qscale 4, mp2, 15 fps), pictures fitted on
//   white, no effects. Goals: process_ratio 0.85 or below, peak_ratio 1.2 or
//   below.
// - One-picture job: one 64x64 picture, no sound, a 64x64 video; almost all
//   of it is start-up. Goal: process_s 0.25 or below.
//
// In this process the main window runs offscreen with answered dialogs and
// the engine is loaded from the system's FFmpeg folder; the driver installs
// and loads the engine it carries, as the program does.

#include "BenchSupport.h"
#include "SlideshowBenchSupport.h"
#include "app/MainWindow.h"
#include "platform/Folders.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QSpinBox>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int PictureCount = 20;
constexpr int SoundSeconds = 40;

AnsweringDialogs *answers = nullptr;

// What a benchmark adds up over its iterations: the program in this process,
// the program and the tool as whole processes.
struct SideBySide {
    double programSeconds = 0, processSeconds = 0, toolSeconds = 0;
    long processPeakKb = 0, toolPeakKb = 0;

    void AddProcesses(const ChildProcessRun &program, const ChildProcessRun &tool)
    {
        processSeconds += program.seconds;
        toolSeconds += tool.seconds;
        processPeakKb = std::max(processPeakKb, program.peakKb);
        toolPeakKb = std::max(toolPeakKb, tool.peakKb);
    }

    void Report(benchmark::State &state, const char *programName) const
    {
        const double n = double(state.iterations());
        state.counters[programName] = programSeconds / n;
        state.counters["process_s"] = processSeconds / n;
        state.counters["tool_s"] = toolSeconds / n;
        state.counters["ratio"] = programSeconds / toolSeconds;
        state.counters["process_ratio"] = processSeconds / toolSeconds;
        state.counters["process_peak_mb"] = PeakMegabytes(processPeakKb);
        state.counters["tool_peak_mb"] = PeakMegabytes(toolPeakKb);
        state.counters["peak_ratio"] = double(processPeakKb) / double(toolPeakKb);
    }
};

void BM_SlideshowAgainstTool(benchmark::State &state)
{
    SlideshowBenchInputs inputs;
    if (!inputs.Prepare(state, PictureCount, SoundSeconds))
        return;
    const auto &[dir, pictures, sound] = inputs;
    // The tool's input: every slot of the program (the pictures, then the
    // first again for the slot that ends the stream), 2 s each.
    const QString list = dir.filePath("list.txt");
    {
        QFile file(list);
        file.open(QIODevice::WriteOnly);
        QStringList slotPictures = pictures;
        slotPictures << pictures.first();
        for (const QString &picture : slotPictures)
            file.write(QStringLiteral("file '%1'\nduration 2\n").arg(picture).toUtf8());
        file.write(QStringLiteral("file '%1'\n").arg(pictures.first()).toUtf8());
    }
    const QStringList toolArguments{"-f", "concat", "-safe", "0", "-i", list, "-i", sound, "-vf",
                                    "scale=1280:720:force_original_aspect_ratio=decrease,"
                                    "pad=1280:720:(ow-iw)/2:(oh-ih)/2:color=white",
                                    "-r", "15", "-c:v", "mpeg4", "-qscale:v", "4", "-c:a", "mp2", "-t", "42",
                                    dir.filePath("tool.mp4")};
    const QStringList jobArguments = QStringList{"--size", "1280x720", "--delay", "2000", "--sound", sound} + pictures;
    const WholeProgramRunner wholeProgram(dir.filePath("whole"));
    if (!wholeProgram.Install(state, dir.filePath("process.mp4"), jobArguments))
        return;

    TForm1 form;
    OpenSlideshowForm(form, pictures, sound);
    form.ck_image->setChecked(false);

    SideBySide totals;
    for (auto _ : state) {
        if (!ConvertAsUser(form, *answers, dir.filePath("program.mp4"), totals.programSeconds)) {
            state.SkipWithError("the program's conversion failed");
            return;
        }
        const ChildProcessRun tool = RunFfmpegProcess(toolArguments);
        const ChildProcessRun program = wholeProgram.Run(dir.filePath("process.mp4"), jobArguments);
        if (!tool.ok || !program.ok) {
            state.SkipWithError(tool.ok ? "the whole program's conversion failed" : "ffmpeg failed");
            return;
        }
        totals.AddProcesses(program, tool);
    }
    SetProgramFolderOverride({});
    totals.Report(state, "program_s");
}
BENCHMARK(BM_SlideshowAgainstTool)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_OnePictureJob(benchmark::State &state)
{
    if (!LoadSystemEngine()) {
        state.SkipWithError("the engine libraries or the transcoder layer cannot be loaded");
        return;
    }
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("program"));
    SetProgramFolderOverride(dir.filePath("program"));
    const QString picture = dir.filePath("picture.png");
    QImage image(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 4, 128));
    image.save(picture);
    // The program's slots: the picture, then the picture again to end the stream.
    const QStringList toolArguments{"-loop", "1", "-t", "4", "-i", picture, "-r", "15", "-c:v", "mpeg4",
                                    "-qscale:v", "4", dir.filePath("tool.mp4")};
    const QStringList jobArguments{"--size", "64x64", "--delay", "2000", picture};
    const WholeProgramRunner wholeProgram(dir.filePath("whole"));
    if (!wholeProgram.Install(state, dir.filePath("process.mp4"), jobArguments))
        return;

    TForm1 form;
    OpenSlideshowForm(form, {picture}, {});
    form.ck_image->setChecked(false);
    form.e_w->setValue(64);
    form.e_h->setValue(64);

    SideBySide totals;
    for (auto _ : state) {
        if (!ConvertAsUser(form, *answers, dir.filePath("program.mp4"), totals.programSeconds)) {
            state.SkipWithError("the program's conversion failed");
            return;
        }
        const ChildProcessRun program = wholeProgram.Run(dir.filePath("process.mp4"), jobArguments);
        const ChildProcessRun tool = RunFfmpegProcess(toolArguments);
        if (!tool.ok || !program.ok) {
            state.SkipWithError(tool.ok ? "the whole program's conversion failed" : "ffmpeg failed");
            return;
        }
        totals.AddProcesses(program, tool);
    }
    SetProgramFolderOverride({});
    totals.Report(state, "click_s");
}
BENCHMARK(BM_OnePictureJob)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunSlideshowBenchmarks(argc, argv, answers);
}
