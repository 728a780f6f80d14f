/*
 * Case folding, trimming and line splitting that look only at single UTF-16 code units, so
 * non-ASCII letters and blanks above U+0020 pass through unchanged.
 */
#include "platform/Text.h"

QString AsciiLower(const QString &text)
{
    QString result = text;
    for (QChar &c : result)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
    return result;
}

QString AsciiUpper(const QString &text)
{
    QString result = text;
    for (QChar &c : result)
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(c.unicode() - ('a' - 'A'));
    return result;
}

bool SameTextAscii(const QString &a, const QString &b)
{
    // ASCII folding never changes the length, so a size mismatch settles the answer without
    // building two lowered copies.
    return a.size() == b.size() && AsciiLower(a) == AsciiLower(b);
}

QString TrimBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Every unit up to 0x20 counts as blank, which takes in tab, CR, LF and NUL but not U+00A0; an
    // all-blank text gives an empty string.
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

QStringList SplitTextLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        // A CR directly followed by LF is one line end: "a\r\nb\n\nc" gives "a", "b", "" and "c",
        // and an empty text gives no lines at all.
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}
