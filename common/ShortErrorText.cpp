#include "common/ShortErrorText.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

constexpr int MostLines = 4;
constexpr int LongestLine = 200;

// A line in which the encoder or FFmpeg says what went wrong. The program's
// own Chinese lines before it (what failed, which file) are kept as well.
bool namesTheError(const QString &line)
{
    static const QRegularExpression words(
        QStringLiteral("error|invalid|cannot|can't|could not|failed|not found|no such|unable|unsupported|"
                       "not permitted|denied|not on whitelist|refused|unknown|not supported|too large"),
        QRegularExpression::CaseInsensitiveOption);
    return words.match(line).hasMatch();
}

QString cut(const QString &line)
{
    return line.size() <= LongestLine ? line : line.left(LongestLine) + QStringLiteral("…");
}

// A line of FFmpeg's log ("[hls @ 0x55b1] ..."), as opposed to the program's
// own message lines.
bool isLogLine(const QString &line)
{
    return line.startsWith(u'[');
}

} // namespace

QString ShortErrorText(const QString &text)
{
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QStringList kept;
    bool named = false;
    for (const QString &raw : text.split(lineEnd)) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        // After the reason, the message's own lines (a file's path) still
        // belong to it; FFmpeg's log does not.
        if (named && isLogLine(line))
            break;
        kept << cut(line);
        named = named || namesTheError(line);
        if (kept.size() == MostLines)
            break;
    }
    return kept.join(QStringLiteral("\r\n"));
}
