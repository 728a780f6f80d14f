#pragma once

#include <QString>
#include <QStringList>

// The picture and sound list files: one path a line, in list order.

// The lines of a list file, in file order; a missing or unreadable file gives
// an empty list. Line ends may be "\n", "\r\n" or "\r"; the text may be UTF-8 or GB18030.
QStringList LoadListFile(const QString &path);

// Rewrites a list file with one line per item (UTF-8, "\n" after each line),
// through a temporary file and a rename. Raises QxError when it cannot be written.
void SaveListFile(const QString &path, const QStringList &items);
