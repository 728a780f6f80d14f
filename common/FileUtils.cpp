#include "common/FileUtils.h"

#include "platform/RegularFile.h"

#include "common/MessagePump.h"
#include "platform/Error.h"
#include "platform/Folders.h"
#include "platform/Text.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::mutex tempFolderLock;
QString tempFolder; // ends in "/" once made

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

bool lstatPath(const QString &path, struct stat &st)
{
    return ::lstat(native(path).constData(), &st) == 0;
}

bool statPath(const QString &path, struct stat &st)
{
    return ::stat(native(path).constData(), &st) == 0;
}

bool isFolder(const QString &path)
{
    struct stat st;
    return statPath(path, st) && S_ISDIR(st.st_mode);
}

// Anything but a folder: the entry itself, links not followed.
bool isNonFolderEntry(const QString &path)
{
    struct stat st;
    return lstatPath(path, st) && !S_ISDIR(st.st_mode);
}

bool isRegularFile(const QString &path)
{
    return IsRegularFile(path);
}

QString makePrivateFolder()
{
    const QString parent = QDir::tempPath();
    QDir().mkpath(parent);
    QString name = QCoreApplication::applicationName();
    if (name.isEmpty())
        name = QStringLiteral("QxPhotoreel");
    const QString pattern = WithTrailingSlash(parent) + "temp_" + name + "_XXXXXX";
    QByteArray bytes = native(pattern);
    if (!::mkdtemp(bytes.data()))
        throw QxError(QStringLiteral("文件夹创建失败!\r\n") + pattern);
    return WithTrailingSlash(QFile::decodeName(bytes));
}

// Removes everything inside the open folder `fd`. Links are removed, never
// followed; failures are left for the caller's final check.
void removeContents(int fd);

void removeEntry(int parentFd, const char *name)
{
    if (::unlinkat(parentFd, name, 0) == 0)
        return;
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    removeContents(fd);
    ::close(fd);
    ::unlinkat(parentFd, name, AT_REMOVEDIR);
}

void removeContents(int fd)
{
    const int listFd = ::dup(fd);
    if (listFd < 0)
        return;
    DIR *dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return;
    }
    std::vector<std::string> names;
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    for (const std::string &name : names)
        removeEntry(fd, name.c_str());
}

bool deleteFolderEntry(const QString &path)
{
    struct stat st;
    if (!lstatPath(path, st))
        return true;
    if (S_ISLNK(st.st_mode)) {
        // A link to a folder: remove the link, leave the folder it points to.
        if (isFolder(path))
            ::unlink(native(path).constData());
        return true;
    }
    if (!S_ISDIR(st.st_mode))
        return true;
    const int fd = ::open(native(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        removeContents(fd);
        ::close(fd);
    }
    ::rmdir(native(path).constData());
    return true;
}

} // namespace

QString GetUtilityTempFolder(bool create)
{
    QString folder;
    bool made = false;
    {
        std::lock_guard lock(tempFolderLock);
        struct stat st;
        const bool present = !tempFolder.isEmpty() && lstatPath(tempFolder.chopped(1), st)
                             && S_ISDIR(st.st_mode);
        if (create && !present) {
            // A vanished folder is not made again under the same name, which
            // another user could have taken meanwhile: a new private one is made.
            tempFolder = makePrivateFolder();
            made = true;
        }
        folder = tempFolder;
    }
    // Events run outside the lock: a handler may well ask for a temp file.
    if (made) {
        PumpMessages();
        if (!isFolder(folder))
            throw QxError(QStringLiteral("文件夹创建失败!\r\n") + folder);
    }
    return folder;
}

void ForgetUtilityTempFolder()
{
    std::lock_guard lock(tempFolderLock);
    tempFolder.clear();
}

QString MakeTempFileName(const QString &tag, const QString &ext)
{
    const QString folder = GetUtilityTempFolder(true);
    const QString pid = QString::number(QCoreApplication::applicationPid());
    for (qint64 n = 0;; ++n) {
        const QString name = folder + "qxsoft_temp_" + tag
                             + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"))
                             + '_' + pid + '_' + QString::number(n) + ext;
        const int fd = ::open(native(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        // Any other failure would repeat for every n; the caller's own write
        // to the name reports it.
        if (errno != EEXIST)
            return name;
    }
}

int GetPathKind(const QString &path)
{
    const QString p = TrimBlanks(path);
    struct stat st;
    if (p.isEmpty() || !statPath(p, st))
        return 0;
    return S_ISDIR(st.st_mode) ? 2 : 1;
}

int64_t GetFileSize64(const QString &path)
{
    struct stat st;
    if (path.isEmpty() || !statPath(path, st))
        return -1;
    return S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
}

bool CheckFileExists(const QString &path)
{
    const QString p = TrimBlanks(path);
    if (p.isEmpty())
        return false;
    struct stat st;
    if (statPath(p, st) && S_ISREG(st.st_mode) && st.st_size == 0)
        DeleteFileChecked(p, true);
    return isRegularFile(p);
}

bool CheckFolderExists(const QString &path)
{
    const QString p = TrimBlanks(path);
    if (p.isEmpty())
        return false;
    if (!isFolder(p)) {
        QDir().mkpath(p);
        PumpMessages();
    }
    return isFolder(p);
}

bool DeleteFileChecked(const QString &path, bool raiseOnFailure)
{
    const QString p = TrimBlanks(path);
    if (p.isEmpty() || !isNonFolderEntry(p))
        return true;
    // Deleting needs write access to the folder, not to the file, so there is
    // no read-only flag to clear first.
    PumpMessages();
    ::unlink(native(p).constData());
    PumpMessages();
    if (!isNonFolderEntry(p))
        return true;
    if (raiseOnFailure)
        throw QxError(QStringLiteral("文件删除失败\r\n") + p);
    return false;
}

bool DeleteFolder(const QString &path, bool raiseOnFailure)
{
    QString p = TrimBlanks(path);
    while (p.size() > 1 && p.endsWith('/'))
        p.chop(1);
    bool gone = false;
    if (!IsProtectedFolder(p)) {
        deleteFolderEntry(p);
        PumpMessages();
        gone = !isFolder(p);
    }
    if (gone)
        return true;
    if (raiseOnFailure)
        throw QxError(QStringLiteral("路径删除失败!\r\n") + WithTrailingSlash(p));
    return false;
}

bool IsProtectedFolder(const QString &path)
{
    const QString trimmed = TrimBlanks(path);
    // An empty path names no folder; taken as the current one, it would
    // empty whatever folder the program happens to run in.
    if (trimmed.isEmpty())
        return true;
    const QString canonical = QFileInfo(trimmed).canonicalFilePath();
    if (canonical == QLatin1String("/"))
        return true;
    if (canonical.isEmpty())
        return false;
    // A folder holding the home folder would take it along.
    const QString home = QFileInfo(QDir::homePath()).canonicalFilePath();
    return !home.isEmpty() && (canonical == home || home.startsWith(canonical + '/'));
}

QString FileTimeText(const QDateTime &created, const QDateTime &lastWritten, int kind,
                     const QString &format)
{
    QDateTime time = kind == 0 && created.isValid() ? created : lastWritten;
    if (!time.isValid())
        return {};
    // File times pass through the DOS date-time form, which keeps seconds in
    // steps of 2. Outside its years (1980 to 2107) the time is kept as it is.
    time = time.toLocalTime();
    const QTime t = time.time();
    time.setTime(QTime(t.hour(), t.minute(), t.second() & ~1));
    return time.toString(format);
}

QString GetFileTimeText(const QString &path, int kind, const QString &format)
{
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return {};
    return FileTimeText(info.birthTime(), info.lastModified(), kind, format);
}
