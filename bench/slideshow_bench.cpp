// A slideshow as the user makes it, against the ffmpeg command-line tool
// doing the same job: 20 pictures of 1600x1200 at 2 s each with a 40 s
// soundtrack, into a 1280x720 mp4 (mpeg4 -qscale 4, mp2, 15 fps), pictures
// fitted on white, no effects. "ratio" is program time / tool time; the goal
// is 1 or below.
//
// The main window runs offscreen with answered dialogs; the engine is loaded
// from the system's FFmpeg folder, the transcoder layer from the build tree.

#include "BenchSupport.h"
#include "SlideshowBenchSupport.h"
#include "app/MainWindow.h"
#include "platform/Application.h"
#include "platform/Folders.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int PictureCount = 20;
constexpr int SoundSeconds = 40;

AnsweringDialogs *answers = nullptr;

void BM_SlideshowAgainstTool(benchmark::State &state)
{
    SlideshowBenchInputs inputs;
    if (!inputs.Prepare(state, PictureCount, SoundSeconds))
        return;
    const QTemporaryDir &dir = inputs.dir;
    const QStringList &pictures = inputs.pictures;
    const QString &sound = inputs.sound;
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

    TForm1 form;
    OpenSlideshowForm(form, pictures, sound);
    form.ck_image->setChecked(false);

    double programSeconds = 0, toolSeconds = 0;
    for (auto _ : state) {
        if (!ConvertAsUser(form, *answers, dir.filePath("program.mp4"), programSeconds)) {
            state.SkipWithError("the program's conversion failed");
            return;
        }

        QElapsedTimer timer;
        timer.start();
        if (!RunFfmpeg({"-f", "concat", "-safe", "0", "-i", list, "-i", sound, "-vf",
                        "scale=1280:720:force_original_aspect_ratio=decrease,"
                        "pad=1280:720:(ow-iw)/2:(oh-ih)/2:color=white",
                        "-r", "15", "-c:v", "mpeg4", "-qscale:v", "4", "-c:a", "mp2", "-t", "42",
                        dir.filePath("tool.mp4")})) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        toolSeconds += timer.nsecsElapsed() / 1e9;
    }
    SetProgramFolderOverride({});
    state.counters["program_s"] = programSeconds / state.iterations();
    state.counters["tool_s"] = toolSeconds / state.iterations();
    state.counters["ratio"] = programSeconds / toolSeconds;
}
BENCHMARK(BM_SlideshowAgainstTool)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    PreferOffscreenPlatform();
    QxApplication app(argc, argv);
    answers = &InstallAnsweringDialogs();
    return RunBenchmarks(argc, argv);
}
