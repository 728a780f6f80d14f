/*
 * Decides whether two paths reach the same file: by device and inode when both can be stat'ed,
 * otherwise by comparing resolved path texts. FindSameFile applies this to a list in order.
 */
#include "common/SameFile.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

QString resolvedPath(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    // A file that is not there yet: its folder resolved, its name as given.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    // When even the folder cannot be resolved, the absolute path is compared as given, so links in
    // it are not followed.
    return folder.isEmpty() ? info.absoluteFilePath() : folder + '/' + info.fileName();
}

} // namespace

bool IsSameFile(const QString &a, const QString &b)
{
    // An empty path never matches, not even another empty one.
    if (a.isEmpty() || b.isEmpty())
        return false;
    struct stat sa {}, sb {};
    if (::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return resolvedPath(a) == resolvedPath(b);
}

QString FindSameFile(const QString &path, const QStringList &candidates)
{
    for (const QString &candidate : candidates)
        if (IsSameFile(path, candidate))
            return candidate;
    return QString();
}
