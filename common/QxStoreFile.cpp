#include "common/QxStoreFile.h"

#include "common/FileChecksum.h"
#include "common/FileUtils.h"
#include "common/MessagePump.h"
#include "common/Paths.h"
#include "common/StoreVersionFile.h"
#include "common/ZlibInflate.h"
#include "platform/Error.h"
#include "platform/RegularFile.h"
#include "platform/SaveFile.h"
#include "platform/Text.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int HeaderSize = 4;
// No engine library comes near this; a larger length is a damaged header.
constexpr qint64 MaxStoredLength = qint64(1) << 30;
// Deflate cannot expand by more than about 1032 to 1.
constexpr qint64 MaxDeflateRatio = 1032;

void pumpInGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        PumpMessages();
}

qint64 declaredLength(const QByteArray &data)
{
    if (data.isEmpty())
        return 0;
    if (data.size() < HeaderSize)
        return -1;
    const auto *b = reinterpret_cast<const unsigned char *>(data.constData());
    const qint32 n = static_cast<qint32>(quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 |
                                         quint32(b[3]) << 24);
    return n;
}

void checkLength(qint64 n, const QByteArray &data, const QString &name)
{
    const qint64 packed = data.size() - HeaderSize;
    if (n < 0 || n > MaxStoredLength || (n > 0 && n > packed * MaxDeflateRatio + 64))
        throw QxError(QStringLiteral("存储数据损坏!\r\n") + name);
}

// Whatever is in the file's place that is not a regular file (a link, a
// pipe, a device, a folder) is removed, so the new file is written as a
// file of its own and never through a link into another one.
void removeNonRegularEntry(const QString &path)
{
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &st) != 0 || S_ISREG(st.st_mode))
        return;
    const bool removed = S_ISDIR(st.st_mode) ? DeleteFolder(path, false) : ::unlink(native.constData()) == 0;
    if (!removed)
        throw QxError(QStringLiteral("文件删除失败\r\n") + path);
}

// Streams the expanded data into Sink.
void expand(const QByteArray &data, qint64 length,
            const std::function<void(const char *, qint64)> &sink)
{
    if (data.isEmpty())
        return;
    QBuffer packed;
    packed.setData(QByteArray::fromRawData(data.constData() + HeaderSize, data.size() - HeaderSize));
    packed.open(QIODevice::ReadOnly);
    InflateExactly(packed, length, sink, true);
}
} // namespace

QString PadStoreVersion(const QString &version)
{
    QString text = TrimBlanks(version).left(8);
    return QString(8 - text.size(), QLatin1Char('0')) + text;
}

qint64 TQxStoreFile::StoredLength() const
{
    const qint64 n = declaredLength(fileData_);
    checkLength(n, fileData_, dataFile_);
    return n;
}

bool TQxStoreFile::NeedsWrite(const QString &path) const
{
    // A missing, wrong-sized or damaged file is written whatever the version
    // file says (a library deleted or damaged by hand would otherwise never
    // come back). Anything but a regular file in its place (a link, a pipe)
    // counts as missing: it is replaced, never followed.
    qint64 size = 0;
    if (!IsRegularFileEntry(path, size))
        return true;
    try {
        if (size != StoredLength())
            return true;
        const QString iniPath = GetPathFolder(path) + QLatin1String(StoreVersionFileName);
        qint64 iniSize = 0;
        if (!IsRegularFileEntry(iniPath, iniSize))
            return true;
        const QString recorded = TrimBlanks(ReadStoreVersion(iniPath, dataFile_));
        if (recorded.isEmpty() || PadStoreVersion(recorded) < PadStoreVersion(SoftVer))
            return true;
        const QString checksum = TrimBlanks(ReadStoreChecksum(iniPath, dataFile_));
        return checksum.isEmpty() || FileChecksumText(path) != checksum;
    } catch (const std::exception &) {
        return true;
    }
}

void TQxStoreFile::WriteOut(const QString &path) const
{
    const QString folder = GetPathFolder(path);
    if (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
        if (!QDir().mkpath(folder))
            throw QxError(QStringLiteral("目录创建失败!\r\n") + folder);
        pumpInGuiThread();
    }

    const qint64 length = StoredLength();
    removeNonRegularEntry(path);
    TChecksum64 checksum;
    WriteFileAtomically(path, [&](const TFileSink &sink) {
        expand(fileData_, length, [&](const char *data, qint64 size) {
            checksum.Add(data, size);
            sink(data, size);
        });
    });

    const QString iniPath = folder + QLatin1String(StoreVersionFileName);
    removeNonRegularEntry(iniPath);
    WriteStoreRecord(iniPath, dataFile_, PadStoreVersion(SoftVer), ChecksumText(checksum.Value()));
    pumpInGuiThread();
}

QByteArray ExpandStoredData(const QByteArray &data)
{
    const qint64 length = declaredLength(data);
    checkLength(length, data, QString());
    QByteArray out;
    out.reserve(length);
    expand(data, length, [&](const char *bytes, qint64 size) { out.append(bytes, size); });
    return out;
}
