#include "platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// One read(2), again when a signal cuts it short; below 0 on failure, with
// the system's reason.
ssize_t readSome(int fd, char *into, size_t size, QString &reason)
{
    for (;;) {
        const ssize_t n = ::read(fd, into, size);
        if (n >= 0 || errno != EINTR) {
            if (n < 0)
                reason = systemReason(errno);
            return n;
        }
    }
}

// Reads the open regular file to its end. `expected` is its size when it was
// opened; one that grows meanwhile is read on, within `maxBytes`.
FileReadStatus readOpenFile(int fd, qint64 expected, qint64 maxBytes, QByteArray &bytes, QString &reason)
{
    QByteArray data(qsizetype(expected), Qt::Uninitialized);
    qint64 got = 0;
    for (;;) {
        if (got < data.size()) {
            const ssize_t n = readSome(fd, data.data() + got, size_t(data.size() - got), reason);
            if (n < 0)
                return FileReadStatus::Failed;
            if (n == 0)
                break; // shorter than it was: what is there now
            got += n;
            continue;
        }
        // At the size it had: a small read tells whether it ends here.
        char more[16384];
        const ssize_t n = readSome(fd, more, sizeof more, reason);
        if (n < 0)
            return FileReadStatus::Failed;
        if (n == 0)
            break;
        if (got + n > maxBytes)
            return FileReadStatus::TooLarge;
        data.append(more, qsizetype(n));
        got += n;
    }
    data.truncate(qsizetype(got));
    bytes = std::move(data);
    return FileReadStatus::Read;
}

} // namespace

bool IsRegularFile(const QString &path, qint64 &size)
{
    if (path.isEmpty())
        return false;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    size = st.st_size;
    return true;
}

bool IsRegularFileEntry(const QString &path, qint64 &size)
{
    if (path.isEmpty())
        return false;
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    size = st.st_size;
    return true;
}

bool IsRegularFile(const QString &path)
{
    qint64 size = 0;
    return IsRegularFile(path, size);
}

FileReadStatus ReadRegularFile(const QString &path, qint64 maxBytes, QByteArray &bytes, QString &reason)
{
    bytes.clear();
    qint64 size = 0;
    if (!IsRegularFile(path, size)) // a device is never opened: some act on an open
        return QFileInfo::exists(path) ? FileReadStatus::NotRegular : FileReadStatus::Missing;
    // Not waiting: the entry may have become a FIFO since it was looked at.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return FileReadStatus::Missing;
        reason = systemReason(error);
        return FileReadStatus::Failed;
    }
    FileReadStatus status = FileReadStatus::NotRegular;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        status = FileReadStatus::NotRegular;
    else if (st.st_size > maxBytes)
        status = FileReadStatus::TooLarge;
    else
        status = readOpenFile(fd, st.st_size, maxBytes, bytes, reason);
    ::close(fd);
    return status;
}
