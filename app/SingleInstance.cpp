#include "app/SingleInstance.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

QString SingleInstanceLock::LockFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QFileInfo info(runtime);
    if (!runtime.isEmpty() && info.isDir() && info.isWritable())
        return runtime;
    return QDir::tempPath();
}

QString SingleInstanceLock::LockPath(const QString &name, const QString &folder)
{
    const QString place = folder.isEmpty() ? LockFolder() : folder;
    QString file = name;
    if (QDir(place) == QDir(QDir::tempPath()))
        file += QStringLiteral("-%1").arg(::getuid());
    return QDir(place).filePath(file);
}

SingleInstanceLock::SingleInstanceLock(const QString &name, const QString &folder)
    : path_(LockPath(name, folder))
{
    const QByteArray native = QFile::encodeName(path_);
    // O_NOFOLLOW: in a shared temp folder another user could plant a link.
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        heldElsewhere_ = (errno == EWOULDBLOCK);
        ::close(fd);
        return;
    }
    fd_ = fd;
    // The holder's id, for people (and tests) who want to know who runs.
    const QByteArray pid = QByteArray::number(static_cast<qint64>(::getpid())) + '\n';
    if (::ftruncate(fd_, 0) == 0 && ::write(fd_, pid.constData(), static_cast<size_t>(pid.size())) < 0) {
        // The id is only informative; the lock itself is what counts.
    }
}

SingleInstanceLock::~SingleInstanceLock()
{
    if (fd_ >= 0)
        ::close(fd_); // closing drops the lock; the file stays for the next start
}
