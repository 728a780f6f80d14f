#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Time texts of LRC lyrics. Tags have a resolution of 10 ms; times are in ms.
// Negative times are taken as 0.

// "mmm:ss.cc": minutes padded to at least three digits. 83456 gives "001:23.45".
QString FormatLrcTime(qint64 ms);

// Reads a "mm:ss.f" tag: two or three minute digits, two second digits and a
// fraction of one to three digits read as a fraction of a second
// ("01:23.456" is 83456 ms, "01:23.45" 83450 ms). Raises QxError otherwise.
qint64 ParseLrcTime(const QString &tag);

// The time of a tag as LRC files write it, or nothing when the tag is not a
// time ("ti:Title", "Chorus"): anything from the first "," on is ignored, the
// rest is trimmed; a plain whole number is milliseconds, otherwise the tag has
// ParseLrcTime's shape. Times of 1000 minutes or more are refused, because
// their tags no longer have the fixed width.
std::optional<qint64> LrcTagTime(QStringView tag);

// "[hh:]mm:ss.cc", the hours left out when they are 0. 3723456 gives "01:02:03.45".
QString FormatClockCs(qint64 ms);
