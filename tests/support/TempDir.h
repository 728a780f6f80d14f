#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A temporary folder for one test, removed afterwards.
class TempDir {
public:
    TempDir() { dir_.setAutoRemove(true); }
    // The folder, ending in "/".
    QString path() const { return dir_.path() + '/'; }
    // Path of a name inside it.
    QString file(const QString &name) const { return path() + name; }
    // Writes bytes to a file inside it (folders created as needed) and returns its path.
    QString write(const QString &name, const QByteArray &bytes) const;

private:
    QTemporaryDir dir_;
};
