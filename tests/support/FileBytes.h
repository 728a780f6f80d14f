#pragma once

// The whole content of a file, for tests that check what was written.

#include <QByteArray>
#include <QFile>
#include <QString>

// The bytes of the file at `path`; empty when it cannot be read.
inline QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The same, but "<missing>" when it cannot be read, so that a missing file
// never passes for an empty one.
inline QByteArray FileBytesOrMissing(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
