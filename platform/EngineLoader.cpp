#include "platform/EngineLoader.h"

#include "platform/Folders.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <mutex>

namespace {
std::mutex loaderLock;
void *layerHandle = nullptr;
QString layerPathOverride;

#ifndef QX_TRANSCODER_LAYER_NAME
#define QX_TRANSCODER_LAYER_NAME ""
#endif
#ifndef QX_TRANSCODER_LAYER_BUILD_PATH
#define QX_TRANSCODER_LAYER_BUILD_PATH ""
#endif

QString dlerrorText()
{
    const char *text = ::dlerror();
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("dlopen failed");
}

void *openNow(const QString &path, int scope, QString &error)
{
    ::dlerror();
    void *handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | scope);
    if (!handle)
        error = dlerrorText();
    return handle;
}
} // namespace

const QStringList &EngineLoadOrder()
{
    static const QStringList order{
        QStringLiteral("libavutil.so.57"),   QStringLiteral("libswresample.so.4"),
        QStringLiteral("libswscale.so.6"),   QStringLiteral("libSDL2-2.0.so.0"),
        QStringLiteral("libavcodec.so.59"),  QStringLiteral("libavformat.so.59"),
        QStringLiteral("libavfilter.so.8"),  QStringLiteral("libavdevice.so.59"),
    };
    return order;
}

const QStringList &EngineLibrariesTheLayerUses()
{
    // The device library (capture and playback devices) and SDL, which only
    // it uses, pull in about fifty system libraries and 9 MB that no task of
    // the layer needs; they are installed with the others but not loaded.
    static const QStringList used = [] {
        QStringList names = EngineLoadOrder();
        names.removeAll(QStringLiteral("libavdevice.so.59"));
        names.removeAll(QStringLiteral("libSDL2-2.0.so.0"));
        return names;
    }();
    return used;
}

QString TranscoderLayerPath()
{
    {
        std::lock_guard lock(loaderLock);
        if (!layerPathOverride.isEmpty())
            return layerPathOverride;
    }
    if (QCoreApplication::instance()) {
        const QString besideProgram =
            QCoreApplication::applicationDirPath() + '/' + QStringLiteral(QX_TRANSCODER_LAYER_NAME);
        if (QFileInfo(besideProgram).isFile())
            return besideProgram;
    }
    return QString::fromUtf8(QX_TRANSCODER_LAYER_BUILD_PATH);
}

void SetTranscoderLayerPathOverride(const QString &path)
{
    std::lock_guard lock(loaderLock);
    layerPathOverride = path;
}

bool EngineLibrariesLoaded()
{
    std::lock_guard lock(loaderLock);
    return layerHandle != nullptr;
}

void *TranscoderLayerHandle()
{
    std::lock_guard lock(loaderLock);
    return layerHandle;
}

bool LoadEngineLibraries(const QString &folder, QString &error)
{
    const QString layerPath = TranscoderLayerPath();
    std::lock_guard lock(loaderLock);
    if (layerHandle)
        return true;
    const QString base = WithTrailingSlash(folder);
    // The libraries loaded later (and the layer) name their FFmpeg
    // dependencies by these file names, so the loader binds them to these
    // copies. Local scope: added to the global scope, the hundred or so system
    // libraries they pull in would lengthen every later symbol lookup (about a
    // fifth of the loading time). The handles are kept for the whole run; a
    // failed attempt leaves the loaded ones in place for the next.
    for (const QString &name : EngineLibrariesTheLayerUses()) {
        if (!openNow(base + name, RTLD_LOCAL, error))
            return false;
    }
    if (layerPath.isEmpty()) {
        error = QStringLiteral("transcoder layer not found");
        return false;
    }
    layerHandle = openNow(layerPath, RTLD_LOCAL, error);
    return layerHandle != nullptr;
}
