#pragma once

#include <QString>
#include <QTime>

// "hh:mm:ss.zzz": hours not wrapped at 24 and widened past two digits when needed.
QString FormatDurationHmsMs(qint64 ms);

// "hh:mm:ss", hours widened past two digits when needed (so 100 hours stays whole).
QString FormatDurationHms(qint64 ms);

// The time of day S seconds after midnight. Raises QxError for a negative
// value or one of 24 hours or more.
QTime SecondsToTime(qint32 s);
