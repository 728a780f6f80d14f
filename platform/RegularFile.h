#pragma once

#include <QString>

// Whether `path` names a regular file (symbolic links followed). Every user
// file is checked with this before it is opened: a FIFO would block the
// reader until some other process writes to it, a device could be read for
// ever, and neither is ever a picture, a sound or a list.
bool IsRegularFile(const QString &path);

// The same, giving the file's size in bytes when it is one.
bool IsRegularFile(const QString &path, qint64 &size);

// Whether the entry at `path` itself is a regular file, links not followed:
// for the program's own folders, where a link is never written through.
bool IsRegularFileEntry(const QString &path, qint64 &size);
