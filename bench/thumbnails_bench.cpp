// Opening the thumbnails window on 1,000 photographs of 1600 × 1200: the time
// until the window has every slot and answers input, and the time until
// every thumbnail in view is drawn, with all processors and with two.
#include "app/MainWindow.h"
#include "app/ThumbnailCache.h"
#include "app/ThumbnailGrid.h"
#include "app/ThumbnailsWindow.h"

#include "platform/Application.h"
#include "platform/DialogService.h"
#include "platform/Folders.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

namespace {

// main sets this to a directory that lives until main returns; Photos writes into it, so it must
// be set before any benchmark runs.
QTemporaryDir *g_dir = nullptr;

// A full-HD work area, whatever the offscreen screen says.
class FixedScreenDialogs final : public DialogService {
public:
    // Every dialog returns at once with nothing chosen or with Cancel, so no step of the window
    // waits for a user.
    void showMessage(const QString &, const QString &) override {}
    bool askOkCancel(const QString &, const QString &) override { return false; }
    QStringList openFiles(const FileDialogRequest &) override { return {}; }
    QString saveFile(const FileDialogRequest &) override { return {}; }
    QString selectFolder(const QString &, const QString &) override { return {}; }
    QRect workArea(const QPoint &) override { return QRect(0, 0, 1920, 1040); }
    bool chooseFont(QFont &, QColor &) override { return false; }
};

// 1,000 different files of one photograph-like JPEG.
const QStringList &Photos()
{
    // Built on the first call only; the static keeps the paths for later rounds and for both
    // worker counts.
    static const QStringList paths = [] {
        QImage image(1600, 1200, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                row[x] = qRgb(int(127 + 120 * std::sin(x * 0.01)), y * 255 / 1200, (x ^ y) & 255);
        }
        QByteArray bytes;
        {
            const QString file = g_dir->filePath(QStringLiteral("source.jpg"));
            // The picture is encoded once and its bytes copied into every file, so setup costs one
            // JPEG encode while the window still sees 1,000 separate paths.
            image.save(file, "jpeg", 90);
            QFile in(file);
            in.open(QIODevice::ReadOnly);
            bytes = in.readAll();
        }
        QStringList list;
        for (int i = 0; i < 1000; ++i) {
            // Four-digit zero-padded names run from photo0000.jpg to photo0999.jpg.
            const QString path = g_dir->filePath(QStringLiteral("photo%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
            QFile out(path);
            out.open(QIODevice::WriteOnly);
            out.write(bytes);
            list << path;
        }
        return list;
    }();
    return paths;
}

void BM_OpenThumbnails1000(benchmark::State &state)
{
    // Argument 0 means as many workers as QThread reports as ideal; a positive argument, such as
    // the registered 2, is the worker count itself.
    const int workers = int(state.range(0)) > 0 ? int(state.range(0)) : QThread::idealThreadCount();
    // Points at the temporary directory for this benchmark only; the override is cleared again at
    // its end.
    SetProgramFolderOverride(g_dir->path() + QLatin1Char('/'));
    TForm1 main;
    main.InstallEngine = [] {};
    main.BitmapListBox->addItems(Photos());
    double answersMs = 0, drawnMs = 0;
    int visible = 0;
    for (auto _ : state) {
        ThumbnailCache cache(QSize(128, 96)); // cold for every round
        cache.setWorkerCount(workers);
        QElapsedTimer timer;
        // Started before the window is built, so both measured times include its construction.
        timer.start();
        TForm2 window(main, &cache);
        window.show();
        window.Timer1Timer(); // the fill: every slot, then slot 0 selected
        // One pass of the event loop handles what the show and the fill queued, before the answer
        // time is read.
        QCoreApplication::processEvents();
        const double answers = timer.nsecsElapsed() / 1e6;

        // Every slot in view has its thumbnail.
        ThumbnailView *view = window.ImgMView1;
        // True only once at least one slot lies in the viewport and none of those slots is still
        // pending in the cache; visible is recounted on each call, and a pending slot ends the
        // check early.
        const auto allDrawn = [&] {
            visible = 0;
            for (int row = 0; row < window.gridModel().count(); ++row) {
                const QModelIndex index = view->model()->index(row, 0);
                if (!view->viewport()->rect().intersects(view->visualRect(index)))
                    continue;
                ++visible;
                QImage image;
                if (cache.thumbnail(window.gridModel().slot(row).path, image) == ThumbnailCache::State::Pending)
                    return false;
            }
            return visible > 0;
        };
        while (!allDrawn()) {
            // Events are handled for up to 5 ms, then the thread sleeps 0.5 ms before checking
            // again.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::usleep(500);
        }
        const double drawn = timer.nsecsElapsed() / 1e6;
        // With manual time this value, in seconds, is the reported iteration time, so a drawn time
        // of 850 ms is passed as 0.85.
        state.SetIterationTime(drawn / 1000.0);
        answersMs += answers;
        drawnMs += drawn;
    }
    state.counters["answers_ms"] = answersMs / double(state.iterations());
    state.counters["visible_drawn_ms"] = drawnMs / double(state.iterations());
    // The count from the last round's final, successful check.
    state.counters["visible_slots"] = visible;
    state.counters["workers"] = workers;
    SetProgramFolderOverride({});
}
BENCHMARK(BM_OpenThumbnails1000)->Arg(0)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // Offscreen unless the environment already names a platform, so the window opens without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QxApplication app(argc, argv);
    InstallDialogService(std::make_unique<FixedScreenDialogs>());
    QTemporaryDir dir;
    g_dir = &dir;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
