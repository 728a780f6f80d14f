/*
 * Finds the .lrc file beside a sound file: the exact-case path first, then the folder listing
 * compared case-insensitively in ASCII, in name order.
 */
#include "compose/LrcFinder.h"

#include "common/Paths.h"
#include "platform/RegularFile.h"
#include "platform/Text.h"

#include <QDir>

QString FindLrcFileFor(const QString &soundPath)
{
    const QString folder = GetPathFolder(soundPath);
    const QString wanted = GetPathFileName(soundPath) + QStringLiteral(".lrc");
    const QString exact = folder + wanted;
    if (IsRegularFile(exact))
        return exact;
    // An empty folder means the current directory.
    QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : names)
        if (SameTextAscii(name, wanted))
            return folder + name;
    return QString();
}
