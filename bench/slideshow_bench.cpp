// A slideshow as the user makes it, against the ffmpeg command-line tool
// doing the same job: 20 pictures of 1600x1200 at 2 s each with a 40 s
// soundtrack, into a 1280x720 mp4 (mpeg4 -qscale 4, mp2, 15 fps), pictures
// fitted on white, no effects. "ratio" is program time / tool time; the goal
// is 1 or below.
//
// The main window runs offscreen with answered dialogs; the engine is loaded
// from the system's FFmpeg folder, the transcoder layer from the build tree.

#include "app/MainWindow.h"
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

namespace {

constexpr int PictureCount = 20;
constexpr int SoundSeconds = 40;

// Answers every question with OK and every save dialog with `output`.
class AnsweringDialogs final : public DialogService {
public:
    QString output;
    void showMessage(const QString &, const QString &) override {}
    bool askOkCancel(const QString &, const QString &) override { return true; }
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

void BM_SlideshowAgainstTool(benchmark::State &state)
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
    form.InstallEngine = [] {};
    form.show();
    while (!form.FormStateRestored())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    form.BitmapListBox->clear();
    form.BitmapListBox->addItems(pictures);
    form.lb_sound->clear();
    form.lb_sound->addItem(sound);
    form.ck_image->setChecked(false);
    form.ck_size->setChecked(false);
    form.cb_size->setCurrentText(QStringLiteral("指定大小"));
    form.e_w->setValue(1280);
    form.e_h->setValue(720);
    form.e_delay->setValue(2000);

    double programSeconds = 0, toolSeconds = 0;
    for (auto _ : state) {
        answers->output = dir.filePath("program.mp4");
        QElapsedTimer timer;
        timer.start();
        form.b_doClick();
        while (form.EncodingScope || !form.FFEncoder->Finished()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::usleep(200);
        }
        programSeconds += timer.nsecsElapsed() / 1e9;
        if (form.Panel1->text() != QStringLiteral("生成完毕,保存到") + answers->output) {
            state.SkipWithError("the program's conversion failed");
            return;
        }

        timer.restart();
        if (!RunTool({"-f", "concat", "-safe", "0", "-i", list, "-i", sound, "-vf",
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
