#pragma once

#include <QByteArray>
#include <QString>

// Writes a file the program owns through a temporary file beside it and a
// rename, so a crash or a full disk never leaves a truncated file in place of
// a good one. Raises QxError when any step fails (the old file is then intact).
void WriteFileAtomically(const QString &path, const QByteArray &bytes);
