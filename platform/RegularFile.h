#pragma once

#include <QByteArray>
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

// How a whole read of a regular file ended.
enum class FileReadStatus { Read, Missing, NotRegular, TooLarge, Failed };

// Reads the regular file at `path` (symbolic links followed) whole into
// `bytes`, through one open: what is read is one file, however it is renamed
// or replaced meanwhile. A FIFO or a device is never read (nor waited on), a
// file of more than `maxBytes` is not read. On Failed, `reason` holds the
// system's words.
FileReadStatus ReadRegularFile(const QString &path, qint64 maxBytes, QByteArray &bytes, QString &reason);
