#include "platform/SaveFile.h"

#include "platform/Error.h"

#include <QFile>
#include <QSaveFile>

#include <cstdio>

namespace {
[[noreturn]] void fail(const QString &path, const QString &reason)
{
    throw QxError(QStringLiteral("文件保存失败!\r\n") + path + "\r\n" + reason);
}
} // namespace

void WriteFileAtomically(const QString &path, const std::function<void(const TFileSink &)> &produce,
                         const TFileTimes *times)
{
    QSaveFile file(path);
    // Unbuffered: a buffered write that fails only at commit time (a full
    // disk) would not stop QSaveFile from renaming a truncated file in place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(path, file.errorString());
    produce([&](const char *data, qint64 size) {
        // A disk that fills part-way gives a short count and no error; the
        // write of the rest then fails with the system's reason.
        qint64 got = 0;
        while (size > 0 && (got = file.write(data, size)) > 0) {
            data += got;
            size -= got;
        }
        if (size > 0)
            fail(path, file.errorString());
    });
    if (times) {
        if ((times->accessed.isValid() && !file.setFileTime(times->accessed, QFileDevice::FileAccessTime)) ||
            (times->modified.isValid() && !file.setFileTime(times->modified, QFileDevice::FileModificationTime)))
            fail(path, file.errorString());
    }
    if (!file.commit())
        fail(path, file.errorString());
}

void WriteFileAtomically(const QString &path, const QByteArray &bytes, const TFileTimes *times)
{
    WriteFileAtomically(
        path, [&](const TFileSink &sink) { sink(bytes.constData(), bytes.size()); }, times);
}

bool ReplaceFileWith(const QString &target, const QString &from)
{
    // rename(2) swaps the name over atomically; QFile::rename refuses an
    // existing target, which would need a deletion first.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(target).constData()) == 0;
}
