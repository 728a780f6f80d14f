#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

// Writes files the program owns through a temporary file beside the target
// and a rename, so a crash or a full disk never leaves a truncated file in
// place of a good one. The file is flushed to disk before the rename and the
// folder after it, so a power loss does not undo a save either. Every write goes straight to the file and is checked;
// nothing waits in a buffer for a final flush that could fail unnoticed.
// A failure raises QxError "文件保存失败!\r\n" + path + "\r\n" + reason, and
// the old file (if any) is then intact.

// Receives the bytes of the file, in order.
using TFileSink = std::function<void(const char *data, qint64 size)>;

// Times the new file is given before it takes the target's place.
struct TFileTimes {
    QDateTime accessed;
    QDateTime modified;
};

// Writes the file from what `produce` hands to the sink. An exception of
// `produce` leaves the target as it was and goes to the caller.
void WriteFileAtomically(const QString &path, const std::function<void(const TFileSink &)> &produce,
                         const TFileTimes *times = nullptr);

void WriteFileAtomically(const QString &path, const QByteArray &bytes, const TFileTimes *times = nullptr);

// Creates `path` as a new, empty regular file with the permission bits
// `mode` (less the umask), failing when anything already has that name, a
// link included: no other file is ever opened or truncated through it.
// False, with the system's reason in `reason`, when it cannot.
bool CreateNewFile(const QString &path, unsigned mode, QString *reason = nullptr);

// Puts the finished file `from` in the place of `target` in one step (an
// existing target is replaced, never deleted first), so a crash in between
// leaves either the old file or the new one. The new file first gets the
// permission bits of the file it replaces, and its group where the user may
// set it, and is flushed to disk; the folder is flushed after the rename, so
// a power loss just after leaves the whole new file, not an empty one.
// False, with both left as they were and the reason in `reason`, when it
// cannot (a folder in the target's place, another file system, a disk that
// fails the flush).
bool ReplaceFileWith(const QString &target, const QString &from, QString *reason = nullptr);
