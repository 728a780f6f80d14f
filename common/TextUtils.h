#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// Text helpers. Letter case is folded for ASCII letters only.

// Replaces every occurrence of `oldText` from the left, ASCII letters compared
// without case. Occurrences do not overlap and inserted text is not scanned
// again; an empty `oldText` leaves the text unchanged.
QString ReplaceAllText(const QString &text, const QString &oldText, const QString &newText);

// Clears the list and fills it with the pieces of `text` cut at every
// `separator` (case exact), empty pieces included: n separators give n + 1
// items. An empty separator gives the whole text as one item.
void SplitToList(QStringList &list, const QString &text, const QString &separator);

// "hh:mm:ss" (blanks around it allowed) as whole seconds. Raises
// "时间格式应为00:00:00!" unless the trimmed text has 8 characters; the
// characters between the fields are not examined. A field that is not a
// number raises a conversion error.
int64_t ParseHmsSeconds(const QString &text);

// The smallest 3gp frame size ("width:height") whose width is at least `width`.
QString Get3gpFrameSize(int width);
