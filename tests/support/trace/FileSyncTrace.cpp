/*
 * Stands in for fsync, fdatasync, rename, renameat and renameat2: each records the call while
 * tracing is on, then forwards it to the next definition that dlsym(RTLD_NEXT) finds. Each record
 * holds a text together with the file's device and inode, so a flush by descriptor and a rename by
 * name can be matched as the same file. A FileSyncTrace clears the log and turns tracing on for
 * its lifetime, and DurableRename scans the log for the last rename to a target, a flush of that
 * file before it and a flush of the target's folder after it.
 */
#include "support/trace/FileSyncTrace.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <mutex>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One call: what it did, and the file it did it to, by device and inode (a
// file written without a name, then linked, has none to compare).
struct Call {
    QString text;
    dev_t device = 0;
    ino_t inode = 0;
};

std::mutex lock;
std::atomic<bool> tracing{false};
std::vector<Call> calls;

// Resolves a descriptor to its path through /proc/self/fd; when that fails, the text names the
// descriptor number instead.
QString pathOf(int fd)
{
    char path[4096];
    const ssize_t size = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path);
    return size > 0 ? QFile::decodeName(QByteArray(path, int(size))) : QStringLiteral("<fd %1>").arg(fd);
}

void record(const QString &text, const struct stat &st)
{
    std::lock_guard guard(lock);
    calls.push_back({text, st.st_dev, st.st_ino});
}

void recordFlush(int fd)
{
    struct stat st {};
    // Only descriptors that fstat can identify are recorded, since later matching goes by device
    // and inode.
    if (tracing && ::fstat(fd, &st) == 0)
        record("fsync " + pathOf(fd), st);
}

QString absolute(int dirfd, const char *name)
{
    const QString file = QFile::decodeName(name);
    // A relative name with a folder descriptor is joined to that folder's path; one relative to
    // the working folder is resolved against it.
    if (file.startsWith('/') || dirfd == AT_FDCWD)
        return QFileInfo(file).absoluteFilePath();
    return pathOf(dirfd) + '/' + file;
}

void recordRename(int fromDir, const char *from, int toDir, const char *to)
{
    struct stat st {};
    // The source is examined before the real rename runs, while it still exists under its old
    // name; AT_SYMLINK_NOFOLLOW identifies a link itself rather than what it points to.
    if (tracing && ::fstatat(fromDir, from, &st, AT_SYMLINK_NOFOLLOW) == 0)
        record("rename " + absolute(fromDir, from) + " -> " + absolute(toDir, to), st);
}

template <typename F>
F real(const char *name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

bool sameFile(const Call &call, const struct stat &st)
{
    return call.device == st.st_dev && call.inode == st.st_ino;
}

} // namespace

extern "C" {

int fsync(int fd)
{
    // The function-local static looks up the next definition once, on the first call.
    static const auto next = real<int (*)(int)>("fsync");
    recordFlush(fd);
    return next(fd);
}

int fdatasync(int fd)
{
    static const auto next = real<int (*)(int)>("fdatasync");
    recordFlush(fd);
    return next(fd);
}

int rename(const char *from, const char *to) noexcept
{
    static const auto next = real<int (*)(const char *, const char *)>("rename");
    recordRename(AT_FDCWD, from, AT_FDCWD, to);
    return next(from, to);
}

int renameat(int fromDir, const char *from, int toDir, const char *to) noexcept
{
    static const auto next = real<int (*)(int, const char *, int, const char *)>("renameat");
    recordRename(fromDir, from, toDir, to);
    return next(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned flags) noexcept
{
    static const auto next = real<int (*)(int, const char *, int, const char *, unsigned)>("renameat2");
    recordRename(fromDir, from, toDir, to);
    return next(fromDir, from, toDir, to, flags);
}

} // extern "C"

FileSyncTrace::FileSyncTrace()
{
    std::lock_guard guard(lock);
    calls.clear();
    // The log is cleared before tracing turns on, so calls from earlier traces never mix in.
    tracing = true;
}

FileSyncTrace::~FileSyncTrace()
{
    tracing = false;
}

QStringList FileSyncTrace::Calls() const
{
    std::lock_guard guard(lock);
    QStringList texts;
    for (const Call &call : calls)
        texts << call.text;
    return texts;
}

std::string FileSyncTrace::DurableRename(const QString &fileMark, const QString &target) const
{
    std::vector<Call> seen;
    {
        std::lock_guard guard(lock);
        // The scan works on a copy, so the lock is not held while it runs.
        seen = calls;
    }
    const auto all = [&] { return "\n in:\n" + Calls().join('\n').toStdString(); };
    const QFileInfo targetInfo(target);
    const QString to = " -> " + targetInfo.absoluteFilePath();
    size_t renamed = seen.size();
    // The last matching rename wins, so a target renamed to twice is judged by its final rename.
    for (size_t i = 0; i < seen.size(); ++i)
        if (seen[i].text.startsWith("rename ") && seen[i].text.endsWith(to))
            renamed = i;
    if (renamed == seen.size())
        return "no rename to " + target.toStdString() + all();
    // Strips "rename " (7 characters) and the " -> target" ending, leaving the source path.
    const QString from = seen[renamed].text.mid(7, seen[renamed].text.size() - 7 - to.size());
    if (QFileInfo(from).absolutePath() != targetInfo.absolutePath() || !QFileInfo(from).fileName().contains(fileMark))
        return "renamed from " + from.toStdString() + all();
    struct stat file {};
    file.st_dev = seen[renamed].device;
    file.st_ino = seen[renamed].inode;
    bool flushed = false;
    // The rename's device and inode identify the file, so a flush through a descriptor with a
    // different path still counts.
    for (size_t i = 0; i < renamed; ++i)
        flushed = flushed || (seen[i].text.startsWith("fsync ") && sameFile(seen[i], file));
    if (!flushed)
        return from.toStdString() + " not flushed before its rename" + all();
    struct stat folder {};
    if (::stat(QFile::encodeName(targetInfo.absolutePath()).constData(), &folder) != 0)
        return "no folder " + targetInfo.absolutePath().toStdString();
    bool folderFlushed = false;
    // Only folder flushes after the rename count, since an earlier one would not cover the new
    // name.
    for (size_t i = renamed + 1; i < seen.size(); ++i)
        folderFlushed = folderFlushed || (seen[i].text.startsWith("fsync ") && sameFile(seen[i], folder));
    if (!folderFlushed)
        return targetInfo.absolutePath().toStdString() + " not flushed after the rename" + all();
    return {};
}
