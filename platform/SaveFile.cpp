#include "platform/SaveFile.h"

#include "platform/Error.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
[[noreturn]] void fail(const QString &path, const QString &reason)
{
    throw QxError(QStringLiteral("文件保存失败!\r\n") + path + "\r\n" + reason);
}

bool failed(QString *reason)
{
    if (reason)
        *reason = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

// Flushes the folder's entries (a rename) to disk. Done once the new file is
// in place, so it can only be tried: a folder that cannot be flushed leaves
// the rename as durable as the file system makes it.
void flushFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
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
    // The file is flushed before it is renamed into place; its folder after.
    if (!file.commit())
        fail(path, file.errorString());
    flushFolder(QFileInfo(path).absolutePath());
}

void WriteFileAtomically(const QString &path, const QByteArray &bytes, const TFileTimes *times)
{
    WriteFileAtomically(
        path, [&](const TFileSink &sink) { sink(bytes.constData(), bytes.size()); }, times);
}

bool CreateNewFile(const QString &path, unsigned mode, QString *reason)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          mode_t(mode & 0777));
    if (fd < 0)
        return failed(reason);
    ::close(fd);
    return true;
}

bool ReplaceFileWith(const QString &target, const QString &from, QString *reason)
{
    const QByteArray fromName = QFile::encodeName(from);
    const QByteArray targetName = QFile::encodeName(target);
    const int fd = ::open(fromName.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return failed(reason);
    const auto closeAndFail = [&] {
        const int error = errno;
        ::close(fd);
        errno = error;
        return failed(reason);
    };
    struct stat finished {};
    if (::fstat(fd, &finished) != 0)
        return closeAndFail();
    if (!S_ISREG(finished.st_mode)) {
        errno = EINVAL;
        return closeAndFail();
    }
    // A replaced file keeps who may read it: a private video stays private.
    // The group goes first, as changing it may clear mode bits. File systems
    // without owners and modes (a FAT stick) refuse both: nothing to keep.
    struct stat old {};
    if (::stat(targetName.constData(), &old) == 0 && S_ISREG(old.st_mode)) {
        if (old.st_gid != finished.st_gid && ::fchown(fd, uid_t(-1), old.st_gid) != 0) {
            // a group the user is not in: the new file keeps the user's own
        }
        ::fchmod(fd, old.st_mode & 0777);
    }
    // EINVAL: a file system that has nothing to flush.
    if (::fsync(fd) != 0 && errno != EINVAL)
        return closeAndFail();
    ::close(fd);
    // rename(2) swaps the name over atomically; QFile::rename refuses an
    // existing target, which would need a deletion first.
    if (::rename(fromName.constData(), targetName.constData()) != 0)
        return failed(reason);
    const qsizetype slash = target.lastIndexOf('/');
    flushFolder(slash < 0 ? QString() : target.left(slash + 1));
    return true;
}
