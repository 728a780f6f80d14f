/*
 * Fills the store's eight components in declaration order, giving each its file name and, when an
 * embedded library has that name, its version and data.
 */
#include "common/EngineStore.h"

#include "platform/EmbeddedEngine.h"

Tf_ffmpegdll::Tf_ffmpegdll()
{
    static const char *const names[] = {
        "libavcodec.so.59", "libavdevice.so.59",  "libavfilter.so.8",   "libavformat.so.59",
        "libavutil.so.57",  "libSDL2-2.0.so.0",   "libswresample.so.4", "libswscale.so.6",
    };
    const auto files = StoreFiles();
    // names and StoreFiles both list eight libraries in the same order, so index i pairs a name
    // with its component.
    for (size_t i = 0; i < files.size(); ++i) {
        TQxStoreFile &file = *files[i];
        file.SetDataFile(QString::fromLatin1(names[i]));
        for (const EmbeddedEngineLibrary &library : EmbeddedEngineLibraries()) {
            if (qstrcmp(library.fileName, names[i]) != 0)
                continue;
            file.SoftVer = QString::fromLatin1(library.version);
            // fromRawData does not copy, so the file data refers to the embedded bytes directly.
            file.SetFileData(QByteArray::fromRawData(reinterpret_cast<const char *>(library.data),
                                                     static_cast<qsizetype>(library.size)));
        }
    }
}
