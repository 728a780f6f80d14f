#include "support/trace/FileSyncTrace.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <mutex>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::mutex lock;
std::atomic<bool> tracing{false};
QStringList calls;

QString pathOf(int fd)
{
    char path[4096];
    const ssize_t size = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path);
    return size > 0 ? QFile::decodeName(QByteArray(path, int(size))) : QStringLiteral("<fd %1>").arg(fd);
}

void record(const QString &call)
{
    if (!tracing)
        return;
    std::lock_guard guard(lock);
    calls << call;
}

QString folderPath(int dirfd, const char *name)
{
    const QString file = QFile::decodeName(name);
    if (file.startsWith('/') || dirfd == AT_FDCWD)
        return QFileInfo(file).absoluteFilePath();
    return pathOf(dirfd) + '/' + file;
}

template <typename F>
F real(const char *name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int fsync(int fd)
{
    static const auto next = real<int (*)(int)>("fsync");
    record("fsync " + pathOf(fd));
    return next(fd);
}

int fdatasync(int fd)
{
    static const auto next = real<int (*)(int)>("fdatasync");
    record("fsync " + pathOf(fd));
    return next(fd);
}

int rename(const char *from, const char *to) noexcept
{
    static const auto next = real<int (*)(const char *, const char *)>("rename");
    record("rename " + QFileInfo(QFile::decodeName(from)).absoluteFilePath() + " -> " +
           QFileInfo(QFile::decodeName(to)).absoluteFilePath());
    return next(from, to);
}

int renameat(int fromDir, const char *from, int toDir, const char *to) noexcept
{
    static const auto next = real<int (*)(int, const char *, int, const char *)>("renameat");
    record("rename " + folderPath(fromDir, from) + " -> " + folderPath(toDir, to));
    return next(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned flags) noexcept
{
    static const auto next = real<int (*)(int, const char *, int, const char *, unsigned)>("renameat2");
    record("rename " + folderPath(fromDir, from) + " -> " + folderPath(toDir, to));
    return next(fromDir, from, toDir, to, flags);
}

} // extern "C"

FileSyncTrace::FileSyncTrace()
{
    std::lock_guard guard(lock);
    calls.clear();
    tracing = true;
}

FileSyncTrace::~FileSyncTrace()
{
    tracing = false;
}

QStringList FileSyncTrace::Calls() const
{
    std::lock_guard guard(lock);
    return calls;
}

QString FileSyncTrace::DurableRename(const QString &fileMark, const QString &target) const
{
    const QStringList seen = Calls();
    const QFileInfo targetInfo(target);
    const QString folder = targetInfo.absolutePath();
    const QString to = " -> " + targetInfo.absoluteFilePath();
    qsizetype renamed = -1;
    QString from;
    for (qsizetype i = 0; i < seen.size(); ++i) {
        if (seen[i].startsWith("rename ") && seen[i].endsWith(to)) {
            renamed = i;
            from = seen[i].mid(7, seen[i].size() - 7 - to.size());
        }
    }
    if (renamed < 0)
        return "no rename to " + target + " in:\n" + seen.join('\n');
    if (QFileInfo(from).absolutePath() != folder || !QFileInfo(from).fileName().contains(fileMark))
        return "renamed from " + from;
    if (!seen.mid(0, renamed).contains("fsync " + from))
        return from + " not flushed before its rename, in:\n" + seen.join('\n');
    if (!seen.mid(renamed + 1).contains("fsync " + folder))
        return folder + " not flushed after the rename, in:\n" + seen.join('\n');
    return {};
}
