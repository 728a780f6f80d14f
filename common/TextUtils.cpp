/*
 * Text helpers for replacing and splitting strings, reading "hh:mm:ss" times and picking a 3gp
 * frame size; bad input raises QxError.
 */
#include "common/TextUtils.h"

#include "platform/Error.h"
#include "platform/Text.h"

namespace {

// One field of "hh:mm:ss": leading blanks and a sign allowed, then decimal
// digits only.
int64_t parseField(const QString &field)
{
    // Characters up to U+0020, control characters included, count as blanks.
    qsizetype i = 0;
    while (i < field.size() && field.at(i).unicode() <= 0x20)
        ++i;
    bool negative = false;
    if (i < field.size() && (field.at(i) == '+' || field.at(i) == '-')) {
        negative = field.at(i) == '-';
        ++i;
    }
    // A field with no digits, such as "  " or "-", is refused.
    if (i == field.size())
        throw QxError(QStringLiteral("'%1' is not a valid integer value").arg(field));
    int64_t value = 0;
    for (; i < field.size(); ++i) {
        const char16_t c = field.at(i).unicode();
        if (c < '0' || c > '9')
            throw QxError(QStringLiteral("'%1' is not a valid integer value").arg(field));
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

} // namespace

QString ReplaceAllText(const QString &text, const QString &oldText, const QString &newText)
{
    if (oldText.isEmpty())
        return text;
    // ASCII folding keeps every index in place, so positions found in the
    // folded copies are positions in the original.
    const QString foldedText = AsciiLower(text);
    const QString foldedOld = AsciiLower(oldText);
    QString result;
    result.reserve(text.size());
    qsizetype from = 0;
    for (;;) {
        // Searching from the end of the previous match keeps matches from overlapping: replacing
        // "aa" with "b" in "aaa" gives "ba".
        const qsizetype at = foldedText.indexOf(foldedOld, from, Qt::CaseSensitive);
        if (at < 0)
            break;
        result += QStringView(text).mid(from, at - from);
        result += newText;
        from = at + oldText.size();
    }
    result += QStringView(text).mid(from);
    return result;
}

void SplitToList(QStringList &list, const QString &text, const QString &separator)
{
    list.clear();
    if (separator.isEmpty()) {
        list << text;
        return;
    }
    list = text.split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
}

int64_t ParseHmsSeconds(const QString &text)
{
    const QString t = TrimBlanks(text);
    // The fields sit at fixed offsets 0, 3 and 6, so "1:2:3" fails this check even though its
    // numbers are fine.
    if (t.size() != 8)
        throw QxError(QStringLiteral("时间格式应为00:00:00!"));
    const int64_t h = parseField(t.mid(0, 2));
    const int64_t m = parseField(t.mid(3, 2));
    const int64_t s = parseField(t.mid(6, 2));
    // Fields are not range-checked: "00:99:00" gives 5940, and "-1:00:00" gives -3600.
    return h * 3600 + m * 60 + s;
}

QString Get3gpFrameSize(int width)
{
    // The first size at least as wide wins: width 200 gives "352:288", and anything over 704 gets
    // the largest.
    if (width <= 128)
        return QStringLiteral("128:96");
    if (width <= 176)
        return QStringLiteral("176:144");
    if (width <= 352)
        return QStringLiteral("352:288");
    if (width <= 704)
        return QStringLiteral("704:576");
    return QStringLiteral("1408:1152");
}
