#pragma once

// The unfinished files the program's writers leave in a folder while they
// write (hidden, with ".qxpartial-" in their names), and what the tests of
// the writers put beside their targets.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

inline QStringList UnfinishedFilesIn(const QString &folder)
{
    QStringList found;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        if (name.startsWith('.') && name.contains(QStringLiteral(".qxpartial-")))
            found << name;
    return found;
}

// The names the writers once gave their unfinished files, which a user's
// own file may well have: "x.partial" + the extension, beside "x" + any of
// the extensions the program writes.
inline QStringList OldUnfinishedNames(const QString &base)
{
    QStringList names;
    for (const char *ext : {".mp4", ".mp3", ".gif", ".lrc", ".wav", ".flv", ".avi"})
        names << base + QStringLiteral(".partial") + QLatin1String(ext);
    return names;
}

// A process id that certainly ran and is gone: a child that has ended.
inline pid_t EndedProcessId()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// A process id whose process has ended but is not yet waited for (a
// zombie, as a killed program is until its parent notes its end); wait
// for it with ::waitpid.
inline pid_t UnreapedProcessId()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    // Until it has ended; waitid with WNOWAIT leaves it unreaped.
    siginfo_t info {};
    ::waitid(P_PID, id_t(child), &info, WEXITED | WNOWAIT);
    return child;
}

// The name of the unfinished file that a run of process `pid` made for
// `target` (beside it).
inline QString UnfinishedFileOf(const QString &target, qint64 pid, const char *token = "0123456789abcdef")
{
    const QFileInfo info(target);
    const QString ext = info.suffix().isEmpty() ? QString() : "." + info.suffix().toLower();
    return info.absolutePath() + "/." + info.fileName() + ".qxpartial-" + QString::number(pid) + "-" + token + ext;
}

// The permission bits of the file at `path` (links followed), 0 when missing.
inline unsigned PermissionBitsOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
}

inline void SetPermissionBits(const QString &path, unsigned bits)
{
    ::chmod(QFile::encodeName(path).constData(), mode_t(bits));
}
