#pragma once

#include <QString>
#include <QStringList>

// A lyric list holds lines "[mmm:ss.cc]text", sorted by time and then by text.
// The tag is 9 characters wide, so the text starts at index 11.

// The usable lyric lines of an LRC text (lines end at CR, LF or CR LF).
// Lines that do not start with a time tag are dropped (metadata such as
// "[ti:Title]", section marks such as "[Chorus]"). A line with several leading
// time tags gives one line per tag. A tag may also be a plain number of
// milliseconds, and anything from a "," on inside a tag is ignored.
// Raises QxError ("歌词文件损坏!") when the repeated texts of multi-tag lines
// would make the list many times larger than the text (a damaged file).
QStringList ParseLrcText(const QString &text);

// ParseLrcText of a file read as UTF-8 (BOM or not) or else GB18030.
// Raises QxError, ending with the path, when the file cannot be read or is
// damaged as ParseLrcText tells.
QStringList LoadLrcFile(const QString &path);

// The text of the last line whose time is not after `ms` (in the list's
// order, so among lines of the same time the last one), or empty before the
// first line.
QString FindLrcLine(const QStringList &lines, qint32 ms);
