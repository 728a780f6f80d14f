#include "platform/RegularFile.h"

#include <QFile>

#include <sys/stat.h>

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
