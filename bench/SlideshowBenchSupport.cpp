/*
 * Drives the program's main window the way a user would, for the slideshow benchmarks. Dialogs are
 * answered by an installed AnsweringDialogs, whose output path and clearClips flag are set before
 * each conversion. Prepare loads the system engine, points the program folder at a temporary
 * folder, and generates pictures and an ffmpeg soundtrack there; it must succeed before
 * OpenSlideshowForm and ConvertAsUser are used. ConvertAsUser clicks convert and pumps events
 * until encoding ends. WholeProgramRunner instead runs the driver as a child process with folders
 * and environment of its own.
 */
#include "SlideshowBenchSupport.h"

#include "BenchSupport.h"
#include "app/MainWindow.h"
#include "platform/Application.h"
#include "platform/Folders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QThread>

#include <benchmark/benchmark.h>

bool AnsweringDialogs::askOkCancel(const QString &text, const QString &)
{
    // Only a question whose text contains the cache phrase gets clearClips; every other question
    // is answered OK.
    return text.contains(QStringLiteral("图片缓存")) ? clearClips : true;
}

AnsweringDialogs &InstallAnsweringDialogs()
{
    // The service takes ownership, so the returned reference points into the object the service
    // now holds.
    auto dialogs = std::make_unique<AnsweringDialogs>();
    AnsweringDialogs &answers = *dialogs;
    InstallDialogService(std::move(dialogs));
    return answers;
}

int RunSlideshowBenchmarks(int &argc, char **argv, AnsweringDialogs *&answers)
{
    PreferOffscreenPlatform();
    QxApplication app(argc, argv);
    // Installed after the application exists and before any benchmark builds a window; the
    // benchmarks set fields through `answers`.
    answers = &InstallAnsweringDialogs();
    return RunBenchmarks(argc, argv);
}

// Photographs compress less than flat colours: a gradient with noise.
QStringList MakePhotoPictures(const QString &folder, int count)
{
    QStringList paths;
    // The fixed seed gives identical pictures on every run. Example pixel at x=700, y=500, i=0
    // with noise 0: red 100, green 100, blue 1200/11 = 109.
    QRandomGenerator random(7);
    for (int i = 0; i < count; ++i) {
        QImage image(1600, 1200, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int noise = int(random.bounded(32));
                row[x] = qRgb((x / 7 + i * 12 + noise) & 255, (y / 5 + noise) & 255, ((x + y) / 11 + i * 5) & 255);
            }
        }
        // Two-digit, zero-padded names: i=0 gives p01.jpg and i=11 gives p12.jpg, saved at JPEG
        // quality 90.
        const QString path = QStringLiteral("%1/p%2.jpg").arg(folder).arg(i + 1, 2, 10, QChar('0'));
        image.save(path, "JPEG", 90);
        paths << path;
    }
    return paths;
}

bool MakeSoundtrack(const QString &path, int seconds)
{
    // lavfi's sine source makes a 440 Hz tone at 44.1 kHz, `seconds` long, encoded as 128 kb/s
    // mp3; the result is true only on ffmpeg exit 0.
    return RunFfmpeg({"-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds),
                      "-c:a", "libmp3lame", "-b:a", "128k", path});
}

bool SlideshowBenchInputs::Prepare(benchmark::State &state, int pictureCount, int soundSeconds)
{
    // The engine is loaded before anything else and the program folder override is set here, not
    // restored. Each failure skips the benchmark with its reason.
    if (!LoadSystemEngine()) {
        state.SkipWithError("the engine libraries or the transcoder layer cannot be loaded");
        return false;
    }
    QDir().mkpath(dir.filePath("program"));
    SetProgramFolderOverride(dir.filePath("program"));
    pictures = MakePhotoPictures(dir.path(), pictureCount);
    sound = dir.filePath("sound.mp3");
    if (!MakeSoundtrack(sound, soundSeconds)) {
        state.SkipWithError("ffmpeg cannot make the soundtrack");
        return false;
    }
    return true;
}

void OpenSlideshowForm(TForm1 &form, const QStringList &pictures, const QString &sound)
{
    // An empty lambda, so the window installs nothing; Prepare already loaded the system engine.
    form.InstallEngine = [] {};
    form.show();
    // Pumps events in 10 ms slices until the window reports its state restored, so the values set
    // below come after the restore.
    while (!form.FormStateRestored())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    form.BitmapListBox->clear();
    form.BitmapListBox->addItems(pictures);
    form.lb_sound->clear();
    if (!sound.isEmpty())
        form.lb_sound->addItem(sound);
    form.ck_size->setChecked(false);
    form.cb_size->setCurrentText(QStringLiteral("指定大小"));
    form.e_w->setValue(1280);
    form.e_h->setValue(720);
    form.e_delay->setValue(2000);
}

bool ConvertAsUser(TForm1 &form, AnsweringDialogs &answers, const QString &output, double &seconds)
{
    // The previous file is removed, and the save dialog will answer with this path.
    QFile::remove(output);
    answers.output = output;
    QElapsedTimer timer;
    timer.start();
    form.b_doClick();
    // The click may return while encoding continues. The loop pumps events for up to 5 ms and
    // sleeps 200 µs per pass until EncodingScope is clear and the encoder reports finished.
    while (form.EncodingScope || !form.FFEncoder->Finished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    // Adds seconds: 1,500,000,000 ns adds 1.5.
    seconds += timer.nsecsElapsed() / 1e9;
    // Success is read from the status panel's completion text ending in the output path, not from
    // the file.
    return form.Panel1->text() == QStringLiteral("生成完毕,保存到") + output;
}

WholeProgramRunner::WholeProgramRunner(const QString &folder)
    : programFolder_(folder + "/program"), engineFolder_(folder + "/engine"), runtimeFolder_(folder + "/runtime")
{
    QDir().mkpath(programFolder_);
    // The runtime folder holds the single-instance lock: a copy of the
    // program that the user runs meanwhile does not stop the driver.
    QDir().mkpath(runtimeFolder_);
    // Owner-only access (0700), the mode expected of an XDG_RUNTIME_DIR.
    QFile::setPermissions(runtimeFolder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

ChildProcessRun WholeProgramRunner::Run(const QString &output, const QStringList &jobArguments) const
{
    QFile::remove(output);
    const QStringList command = QStringList{ProgramDriverPath(), "--program-folder", programFolder_,
                                            "--engine-folder", engineFolder_, "--output", output} +
                                jobArguments;
    // These values replace this process's values of the same variables in the child's environment.
    ChildProcessRun run = RunChildProcess(
        command, {QStringLiteral("QT_QPA_PLATFORM=offscreen"), QStringLiteral("XDG_RUNTIME_DIR=") + runtimeFolder_});
    // A zero exit without the output file counts as a failure.
    run.ok = run.ok && QFile::exists(output);
    return run;
}

bool WholeProgramRunner::Install(benchmark::State &state, const QString &output, const QStringList &jobArguments) const
{
    // The installing run's time and memory are discarded.
    if (Run(output, jobArguments).ok)
        return true;
    state.SkipWithError("the whole program's conversion failed");
    return false;
}
