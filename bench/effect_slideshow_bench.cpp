// A slideshow with effect clips, against the ffmpeg command-line tool making
// a slideshow of the same pictures with 19 cross-fades ("xfade") of 1 s:
// 20 pictures of 1600x1200, 2 s slots of 10 clip frames, a 40 s soundtrack,
// into a 1280x720 mp4 (mpeg4 -qscale 4, mp2, 15 fps). The program runs twice
// per iteration: first with an empty clip cache (every clip is made), then
// with the clips cached. "first_ratio" and "cached_ratio" are program time /
// tool time; the goals are 1 and 0.2 or below. "peak_mb" is the benchmark
// process's peak resident memory (the program runs in it), "tool_peak_mb"
// the tool's.
//
// The main window runs offscreen with answered dialogs; the engine is loaded
// from the system's FFmpeg folder, the transcoder layer from the build tree.

#include "app/MainWindow.h"
#include "common/Random.h"
#include "common/StopFlag.h"
#include "platform/Application.h"
#include "platform/DialogService.h"
#include "platform/EngineLoader.h"
#include "platform/Folders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

constexpr int PictureCount = 20;
constexpr int SoundSeconds = 40;

// Answers every question with OK (or the clip folder's with `clearClips`) and
// every save dialog with `output`.
class AnsweringDialogs final : public DialogService {
public:
    QString output;
    bool clearClips = true;
    void showMessage(const QString &, const QString &) override {}
    bool askOkCancel(const QString &text, const QString &) override
    {
        return text.contains(QStringLiteral("图片缓存")) ? clearClips : true;
    }
    QStringList openFiles(const FileDialogRequest &) override { return {}; }
    QString saveFile(const FileDialogRequest &) override { return output; }
    QString selectFolder(const QString &, const QString &) override { return {}; }
    QRect workArea(const QPoint &) override { return {0, 0, 1920, 1040}; }
    bool chooseFont(QFont &, QColor &) override { return false; }
};
AnsweringDialogs *answers = nullptr;

bool RunTool(const QStringList &arguments)
{
    QProcess p;
    p.start("ffmpeg", QStringList{"-y", "-v", "error", "-nostdin"} + arguments);
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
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

// Photographs compress less than flat colours: a gradient with noise.
QStringList MakePictures(const QString &folder)
{
    QStringList paths;
    QRandomGenerator random(7);
    for (int i = 0; i < PictureCount; ++i) {
        QImage image(1600, 1200, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int noise = int(random.bounded(32));
                row[x] = qRgb((x / 7 + i * 12 + noise) & 255, (y / 5 + noise) & 255, ((x + y) / 11 + i * 5) & 255);
            }
        }
        const QString path = QStringLiteral("%1/p%2.jpg").arg(folder).arg(i + 1, 2, 10, QChar('0'));
        image.save(path, "JPEG", 90);
        paths << path;
    }
    return paths;
}

double PeakMb(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Runs the conversion as the user does; false when it did not save the file.
bool Convert(TForm1 &form, const QString &output, double &seconds)
{
    QFile::remove(output);
    answers->output = output;
    QElapsedTimer timer;
    timer.start();
    form.b_doClick();
    while (form.EncodingScope || !form.FFEncoder->Finished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    seconds += timer.nsecsElapsed() / 1e9;
    return form.Panel1->text() == QStringLiteral("生成完毕,保存到") + output;
}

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
    if (!LoadEngine()) {
        state.SkipWithError("the engine libraries or the transcoder layer cannot be loaded");
        return;
    }
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("program"));
    SetProgramFolderOverride(dir.filePath("program"));
    const QStringList pictures = MakePictures(dir.path());
    const QString sound = dir.filePath("sound.mp3");
    if (!RunTool({"-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(SoundSeconds),
                  "-c:a", "libmp3lame", "-b:a", "128k", sound})) {
        state.SkipWithError("ffmpeg cannot make the soundtrack");
        return;
    }

    TForm1 form;
    form.InstallEngine = [] {};
    form.show();
    while (!form.FormStateRestored())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    form.BitmapListBox->clear();
    form.BitmapListBox->addItems(pictures);
    form.lb_sound->clear();
    form.lb_sound->addItem(sound);
    form.ck_image->setChecked(true);
    form.e_count->setValue(10);
    form.e_count0->setValue(5);
    form.ck_size->setChecked(false);
    form.cb_size->setCurrentText(QStringLiteral("指定大小"));
    form.e_w->setValue(1280);
    form.e_h->setValue(720);
    form.e_delay->setValue(2000);
    form.SeedClipGenerator = [] { SetRandSeed(2026); };

    double firstSeconds = 0, cachedSeconds = 0, toolSeconds = 0;
    for (auto _ : state) {
        answers->clearClips = true;
        if (!Convert(form, dir.filePath("first.mp4"), firstSeconds)) {
            state.SkipWithError("the program's first conversion failed");
            return;
        }
        answers->clearClips = false;
        if (!Convert(form, dir.filePath("cached.mp4"), cachedSeconds)) {
            state.SkipWithError("the program's cached conversion failed");
            return;
        }
        QElapsedTimer timer;
        timer.start();
        if (!RunTool(ToolArguments(pictures, sound, dir.filePath("tool.mp4")))) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        toolSeconds += timer.nsecsElapsed() / 1e9;
    }
    SetProgramFolderOverride({});
    const double n = double(state.iterations());
    state.counters["first_s"] = firstSeconds / n;
    state.counters["cached_s"] = cachedSeconds / n;
    state.counters["tool_s"] = toolSeconds / n;
    state.counters["first_ratio"] = firstSeconds / toolSeconds;
    state.counters["cached_ratio"] = cachedSeconds / toolSeconds;
    state.counters["peak_mb"] = PeakMb(RUSAGE_SELF);
    state.counters["tool_peak_mb"] = PeakMb(RUSAGE_CHILDREN);
}
BENCHMARK(BM_EffectSlideshowAgainstXfade)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QxApplication app(argc, argv);
    auto dialogs = std::make_unique<AnsweringDialogs>();
    answers = dialogs.get();
    InstallDialogService(std::move(dialogs));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
