#pragma once

#include <QString>

// The shooting time of a picture as the preview and the encoded frames show
// it: the EXIF date-time (tag 306) with the date part written year-month-day
// ("2019-05-01 10:20:30"); without one, the earlier of the file's creation and
// last-write times ("yyyy-MM-dd HH:mm:ss", local time). Empty when there is no
// file.
QString GetShootingTime(const QString &fileName);

// The EXIF date-time text as shown: trimmed, and when it holds a space, the
// part before the first space with every ":" replaced by "-".
QString ShootingTimeFromExif(const QString &exifDateTime);

// The earlier of the two file-time texts (compared as text; equal texts give
// the creation time; an empty one gives the other).
QString EarlierFileTime(const QString &created, const QString &lastWritten);
