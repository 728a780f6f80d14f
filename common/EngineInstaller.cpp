#include "common/EngineInstaller.h"

#include "common/MessagePump.h"
#include "platform/EngineHost.h"
#include "platform/Error.h"
#include "platform/Folders.h"
#include "platform/PrivateFolder.h"

#include <QThread>

#include <atomic>

namespace {
std::atomic<bool> engineInstalled{false};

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
    try {
        installOnce(encoder, folder, makeStore, false);
    } catch (const std::exception &) {
        // A library can be damaged in a way no check finds before loading it:
        // the retry writes them all again.
        installOnce(encoder, folder, makeStore, true);
    }
}

void InstallEngineLibraries(TEngineHost *encoder, QString &folder)
{
    InstallEngineLibraries(encoder, folder, [] { return std::make_unique<Tf_ffmpegdll>(); });
}
