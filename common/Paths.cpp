/*
 * Splits "/"-separated paths into folder, base name and extension, and chooses where the program's
 * own files are read from.
 */
#include "common/Paths.h"

#include "platform/Folders.h"
#include "platform/RegularFile.h"
#include "platform/Text.h"

#include <QFileInfo>

namespace {
QString trimmedName(const QString &path)
{
    // Everything after the last "/" (the whole path when there is none, as lastIndexOf gives -1),
    // blanks trimmed.
    return TrimBlanks(path.mid(path.lastIndexOf('/') + 1));
}
} // namespace

QString GetAppFolder()
{
    return ProgramFolder();
}

QString ProgramFileToRead(const QString &name)
{
    const QString own = ProgramFolder() + name;
    if (QFileInfo::exists(own))
        return own;
    const QString beside = ExecutableFolder() + name;
    // Otherwise the program-folder path is returned even though no file is there.
    return beside != own && IsRegularFile(beside) ? beside : own;
}

QString GetPathFileName(const QString &path)
{
    const QString name = trimmedName(path);
    const qsizetype dot = name.lastIndexOf('.');
    // Only the last dot splits: "a.b.jpg" gives "a.b", and ".cfg" gives an empty name.
    return dot < 0 ? name : name.left(dot);
}

QString GetPathFileExt(const QString &path)
{
    const QString name = trimmedName(path);
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? QString() : AsciiLower(name.mid(dot));
}

QString GetPathFolder(const QString &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QString() : path.left(slash + 1);
}
