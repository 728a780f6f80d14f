#pragma once
// What the slideshow benchmarks share: the main window run as the user runs
// it, offscreen, with every dialog answered.

#include "BenchSupport.h"
#include "platform/DialogService.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class TForm1;

namespace benchmark {
class State;
}

// Answers every question with OK (or the clip folder's with `clearClips`) and
// every save dialog with `output`.
class AnsweringDialogs final : public DialogService {
public:
    QString output;
    bool clearClips = true;
    void showMessage(const QString &, const QString &) override {}
    bool askOkCancel(const QString &text, const QString &) override;
    QStringList openFiles(const FileDialogRequest &) override { return {}; }
    QString saveFile(const FileDialogRequest &) override { return output; }
    QString selectFolder(const QString &, const QString &) override { return {}; }
    QRect workArea(const QPoint &) override { return {0, 0, 1920, 1040}; }
    bool chooseFont(QFont &, QColor &) override { return false; }
};

// Installs the answering dialogs as the program's dialog service.
AnsweringDialogs &InstallAnsweringDialogs();

// A slideshow benchmark program's main: the application, offscreen unless a
// platform is chosen, with the answering dialogs installed (`answers` points
// at them), then the benchmarks.
int RunSlideshowBenchmarks(int &argc, char **argv, AnsweringDialogs *&answers);

// `count` photograph-like 1600x1200 JPEG pictures in `folder` (p01.jpg, ...).
QStringList MakePhotoPictures(const QString &folder, int count);

// A sine tone of `seconds` as an mp3, made by ffmpeg.
bool MakeSoundtrack(const QString &path, int seconds);

// A slideshow benchmark's inputs in a temporary folder, which also serves as
// the program folder (the caller sets the override back when done).
struct SlideshowBenchInputs {
    QTemporaryDir dir;
    QStringList pictures;
    QString sound;

    // Loads the system's engine and makes `pictureCount` pictures and a
    // soundtrack of `soundSeconds`; false, with the benchmark skipped, when
    // the engine or the soundtrack cannot be had.
    bool Prepare(benchmark::State &state, int pictureCount, int soundSeconds);
};

// Shows the main window once it has restored its state, with `pictures` and
// `sound` (none when empty) in its lists, a 1280x720 output and 2 s per picture.
void OpenSlideshowForm(TForm1 &form, const QStringList &pictures, const QString &sound);

// Runs the conversion into `output` as the user does, adding its time to
// `seconds`; false when it did not save the file.
bool ConvertAsUser(TForm1 &form, AnsweringDialogs &answers, const QString &output, double &seconds);

// The whole program run as a user runs it, each job in a child process: the
// bench driver (program_driver) started through the program's own entry,
// with program, engine and runtime folders of its own under `folder`. The
// first run installs the engine there; time only the runs after it.
class WholeProgramRunner {
public:
    explicit WholeProgramRunner(const QString &folder);

    // Runs one job into `output` with the driver's job arguments (pictures,
    // "--sound", "--size", "--effects", ...); ok only when the video was made.
    ChildProcessRun Run(const QString &output, const QStringList &jobArguments) const;
    // The first run, which installs the engine: false, with the benchmark
    // skipped, when it did not make the video.
    bool Install(benchmark::State &state, const QString &output, const QStringList &jobArguments) const;

private:
    QString programFolder_, engineFolder_, runtimeFolder_;
};

// Megabytes of a peak given in kB.
inline double PeakMegabytes(long peakKb)
{
    return peakKb / 1024.0;
}
