#pragma once

#include "platform/TextDecoding.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Text rules of the program: UTF-8 everywhere it writes, UTF-8 or GB18030 where
// it reads, ASCII-only case folding and blank/control trimming.

// Splits a text into lines ending at CR, LF or CR LF; the line end after the
// last line does not start another line.
QStringList SplitTextLines(const QString &text);

// Lower-cases ASCII letters only; every other character is kept.
QString AsciiLower(const QString &text);
QString AsciiUpper(const QString &text);

// True when the texts are equal with ASCII letters compared without case.
bool SameTextAscii(const QString &a, const QString &b);

// Removes characters up to U+0020 (blanks and control characters) at both ends.
QString TrimBlanks(const QString &text);
