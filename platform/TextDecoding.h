#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Reading text files: UTF-8 where the program writes them, GB18030 where
// older tools did. The encoding is decided line by line, so one damaged or
// foreign line never garbles the others (and a save never makes that
// permanent).

// Decodes the bytes of a text file: a UTF-8 BOM at the start is skipped; each
// line that is valid UTF-8 is read as UTF-8, any other as GB18030. Line ends
// are kept as they are.
QString DecodeText(const QByteArray &bytes);

// Reads a whole regular file with DecodeText. Returns false when it is no
// regular file or cannot be read.
bool ReadTextFile(const QString &path, QString &text);

// One line's bytes, as DecodeText reads a line.
QString DecodeTextLine(const QByteArray &line);

// The lines of a text file's bytes, without their ends (CR, LF or CR LF; the
// end after the last line starts no other line); a UTF-8 BOM is skipped.
QList<QByteArray> SplitByteLines(const QByteArray &bytes);

// Whether the bytes are valid UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(const QByteArray &bytes);

// The bytes read as GB18030; an invalid byte becomes "?".
QString DecodeGb18030(const QByteArray &bytes);
