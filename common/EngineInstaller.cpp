#include "common/EngineInstaller.h"

#include "common/MessagePump.h"
#include "platform/EngineHost.h"
#include "platform/EngineLoader.h"
#include "platform/Error.h"
#include "platform/Folders.h"
#include "platform/PrivateFolder.h"

#include <QThread>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>

namespace {
std::atomic<bool> engineInstalled{false};

// An installation started on a worker thread whose outcome no caller has
// taken yet.
std::mutex backgroundLock;
std::shared_ptr<std::shared_future<void>> background;

void pumpInGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        PumpMessages();
}

// With rewriteAll every library is written whatever the folder holds.
void installOnce(TEngineHost *encoder, QString &folder, const TEngineStoreFactory &makeStore, bool rewriteAll)
{
    pumpInGuiThread();
    folder = EngineFolder();
    if ((encoder && encoder->LibrariesLoaded()) || engineInstalled)
        return;

    {
        // The store is freed on every way out, then pending events run.
        struct PumpAtExit {
            ~PumpAtExit() { pumpInGuiThread(); }
        } pumpAtExit;
        const std::unique_ptr<Tf_ffmpegdll> store = makeStore();
        // Per user and closed to others: another user able to write here could
        // plant a library that this program then loads.
        EnsurePrivateFolder(folder);
        for (TQxStoreFile *file : store->StoreFiles()) {
            const QString path = folder + file->DataFile();
            if (rewriteAll || file->NeedsWrite(path))
                file->WriteOut(path);
        }
        if (encoder && !encoder->LibrariesLoaded() && !encoder->LoadLibraries(folder))
            throw QxError(QStringLiteral("ffmpeg初始化失败!\r\n") + encoder->LastErrorMessage());
        engineInstalled = true;
    }
}

void installWithRetry(TEngineHost *encoder, QString &folder, const TEngineStoreFactory &makeStore)
{
    try {
        installOnce(encoder, folder, makeStore, false);
    } catch (const std::exception &) {
        // A library can be damaged in a way no check finds before loading it:
        // the retry writes them all again.
        installOnce(encoder, folder, makeStore, true);
    }
}

// Waits for an installation started on a worker thread; the first caller
// to see it end takes its outcome (its failure is raised here). Events run
// while the GUI thread waits, so the shown window paints and answers.
void takeBackgroundOutcome()
{
    std::shared_ptr<std::shared_future<void>> pending;
    {
        std::lock_guard lock(backgroundLock);
        pending = background;
    }
    if (!pending)
        return;
    const QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        while (pending->wait_for(std::chrono::milliseconds(2)) != std::future_status::ready)
            PumpMessages();
    }
    {
        std::lock_guard lock(backgroundLock);
        if (background != pending)
            return; // another caller took it meanwhile
        background.reset();
    }
    pending->get();
}
} // namespace

bool EngineInstalled()
{
    return engineInstalled;
}

void SetEngineInstalled(bool installed)
{
    engineInstalled = installed;
}

void InstallEngineLibraries(TEngineHost *encoder, QString &folder, const TEngineStoreFactory &makeStore)
{
    takeBackgroundOutcome();
    installWithRetry(encoder, folder, makeStore);
}

void InstallEngineLibraries(TEngineHost *encoder, QString &folder)
{
    InstallEngineLibraries(encoder, folder, [] { return std::make_unique<Tf_ffmpegdll>(); });
}

void StartEngineInstallation(std::shared_ptr<TEngineHost> encoder, TEngineStoreFactory makeStore)
{
    auto work = [encoder = std::move(encoder), makeStore = std::move(makeStore)] {
        QString folder;
        installWithRetry(encoder.get(), folder, makeStore);
    };
    auto started = std::make_shared<std::shared_future<void>>(std::async(std::launch::async, std::move(work)));
    std::lock_guard lock(backgroundLock);
    background = std::move(started);
}

void StartEngineInstallation()
{
    StartEngineInstallation(std::make_shared<TEngineLibraryLoader>(),
                            [] { return std::make_unique<Tf_ffmpegdll>(); });
}
