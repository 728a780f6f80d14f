#pragma once

// Outside command-line tools (ffmpeg, ffprobe, ...) run by end-to-end tests to
// make their media and to check the program's.

#include <QByteArray>
#include <QString>
#include <QStringList>

// Runs a tool and returns its standard output; fails the test (or sets ok)
// when it does not end well.
QByteArray RunTool(const QString &program, const QStringList &arguments, bool *ok = nullptr);

// A mono 44.1 kHz sine of `seconds`, made by ffmpeg; returns `path`.
QString MakeSound(const QString &path, double seconds, int frequency = 440);
