#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

// Writes files the program owns through a temporary file beside the target
// and a rename, so a crash or a full disk never leaves a truncated file in
// place of a good one. Every write goes straight to the file and is checked;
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

// Puts the finished file `from` in the place of `target` in one step (an
// existing target is replaced, never deleted first), so a crash in between
// leaves either the old file or the new one. False, with both left as they
// were, when it cannot (a folder in the target's place, another file system).
bool ReplaceFileWith(const QString &target, const QString &from);
