/*
 * Creates a folder with mode 0700 after making any missing parent. It then inspects the entry
 * itself and refuses it unless it is a directory owned by the effective user, narrowing its mode
 * to 0700 when needed. Each failure raises QxError naming the path.
 */
#include "platform/PrivateFolder.h"

#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}
} // namespace

void EnsurePrivateFolder(const QString &folder)
{
    QString path = folder;
    // Trailing slashes go, so "/a/b/" becomes "/a/b" and its parent is "/a"; a lone "/" is kept.
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    const QByteArray native = QFile::encodeName(path);

    const QString parent = QFileInfo(path).path();
    if (!parent.isEmpty() && !QFileInfo(parent).isDir() && !QDir().mkpath(parent))
        throw QxError(QStringLiteral("目录创建失败!\r\n") + parent);
    // mkdir with the final mode leaves no moment in which the folder is open.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw QxError(QStringLiteral("目录创建失败!\r\n") + path + "\r\n" + systemError());

    struct stat st {};
    // lstat, not stat: a symbolic link in the folder's place fails the directory test.
    if (::lstat(native.constData(), &st) != 0)
        throw QxError(QStringLiteral("目录创建失败!\r\n") + path + "\r\n" + systemError());
    if (!S_ISDIR(st.st_mode))
        throw QxError(QStringLiteral("不是目录!\r\n") + path);
    if (st.st_uid != ::geteuid())
        throw QxError(QStringLiteral("目录不属于当前用户!\r\n") + path);
    if ((st.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        throw QxError(QStringLiteral("目录权限设置失败!\r\n") + path + "\r\n" + systemError());
}
