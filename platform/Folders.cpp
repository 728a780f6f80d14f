/*
 * Answers the program, executable and engine folders, each ending in a slash. Overrides set by
 * tests take precedence; otherwise the folders come from Qt's standard locations. One mutex guards
 * the three overrides and is held only while one of them is read or written.
 */
#include "platform/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <mutex>
#include <sys/stat.h>

namespace {
std::mutex overrideLock;
QString programOverride;
QString engineOverride;
QString executableOverride;

bool isWritableFolder(const QString &folder)
{
    QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}
} // namespace

QString WithTrailingSlash(const QString &folder)
{
    // An empty text stays empty, so an empty override still means no override.
    if (folder.isEmpty() || folder.endsWith('/'))
        return folder;
    return folder + '/';
}

void SetProgramFolderOverride(const QString &folder)
{
    std::lock_guard lock(overrideLock);
    programOverride = WithTrailingSlash(folder);
}

void SetExecutableFolderOverride(const QString &folder)
{
    std::lock_guard lock(overrideLock);
    executableOverride = WithTrailingSlash(folder);
}

QString ExecutableFolder()
{
    {
        std::lock_guard lock(overrideLock);
        // Overrides are stored with their slash already added.
        if (!executableOverride.isEmpty())
            return executableOverride;
    }
    return WithTrailingSlash(QCoreApplication::applicationDirPath());
}

void SetEngineFolderOverride(const QString &folder)
{
    std::lock_guard lock(overrideLock);
    engineOverride = WithTrailingSlash(folder);
}

QString ProgramFolder()
{
    {
        // The lock is released before ExecutableFolder is called, because that function takes the
        // same non-recursive mutex again.
        std::lock_guard lock(overrideLock);
        if (!programOverride.isEmpty())
            return programOverride;
    }
    const QString exeFolder = ExecutableFolder();
    // A writable executable folder wins; otherwise the per-user data folder is used and created if
    // missing.
    if (!exeFolder.isEmpty() && isWritableFolder(exeFolder))
        return exeFolder;
    QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(data);
    return WithTrailingSlash(data);
}

QString EngineFolder()
{
    QString folder;
    {
        std::lock_guard lock(overrideLock);
        folder = engineOverride;
    }
    if (folder.isEmpty())
        folder = WithTrailingSlash(
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)) + "qxsoft/ffmpeg/";
    // The mode is set only when the folder is created here; an existing folder keeps its
    // permissions.
    if (!QFileInfo(folder).isDir()) {
        QDir().mkpath(folder);
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    }
    return folder;
}
