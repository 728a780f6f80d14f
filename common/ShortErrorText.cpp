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

} // namespace

QString ShortErrorText(const QString &text)
{
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QStringList kept;
    for (const QString &raw : text.split(lineEnd)) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        kept << cut(line);
        if (namesTheError(line) || kept.size() == MostLines)
            break;
    }
    return kept.join(QStringLiteral("\r\n"));
}
