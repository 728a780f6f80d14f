#include "compose/Lyrics.h"

#include "compose/LrcTime.h"
#include "platform/Error.h"
#include "platform/Text.h"

#include <algorithm>

namespace {

constexpr qsizetype kTagWidth = 9;
constexpr qsizetype kTextStart = kTagWidth + 2;
// Tags stop below 1000 minutes; a later lookup time is clamped so it still
// compares as text with the fixed-width tags.
constexpr qint64 kLastTagMs = 1000LL * 60 * 1000 - 1;
// Every time tag of a line repeats the line's text. Real lyrics grow a few
// times at most; a list much larger than its text comes from a damaged or
// hostile file (thousands of tags in front of a long text) and could
// exhaust memory.
constexpr qsizetype kMaxGrowth = 16;
constexpr qsizetype kGrowthAllowance = 1 << 20;

// Appends one normalised line per leading time tag of a raw line, taking
// their characters from `budget`; false when the budget would run out.
bool appendLyricLines(const QString &raw, QStringList &out, qsizetype &budget)
{
    const QString line = TrimBlanks(raw);
    QList<qint64> times;
    qsizetype pos = 0;
    while (pos < line.size() && line.at(pos) == QLatin1Char('[')) {
        const qsizetype close = line.indexOf(QLatin1Char(']'), pos + 1);
        if (close < 0)
            break;
        const auto ms = LrcTagTime(QStringView(line).mid(pos + 1, close - pos - 1));
        if (!ms)
            break;
        times.append(*ms);
        pos = close + 1;
    }
    const QString text = line.mid(pos);
    const qsizetype size = times.size() * (kTextStart + text.size());
    if (size > budget)
        return false;
    budget -= size;
    for (qint64 ms : times)
        out.append(QLatin1Char('[') + FormatLrcTime(ms) + QLatin1Char(']') + text);
    return true;
}

QStringView tagOf(const QString &line)
{
    return QStringView(line).mid(1, kTagWidth);
}

} // namespace

QStringList ParseLrcText(const QString &text)
{
    QStringList lines;
    qsizetype budget = text.size() * kMaxGrowth + kGrowthAllowance;
    for (const QString &raw : SplitTextLines(text))
        if (!appendLyricLines(raw, lines, budget))
            throw QxError(QStringLiteral("歌词文件损坏!"));
    // Fixed-width tags make plain text order the order of time, then text.
    std::sort(lines.begin(), lines.end());
    return lines;
}

QStringList LoadLrcFile(const QString &path)
{
    QString text;
    if (!ReadTextFile(path, text))
        throw QxError(QStringLiteral("歌词文件读取失败!\r\n") + path);
    try {
        return ParseLrcText(text);
    } catch (const QxError &e) {
        throw QxError(e.message() + QStringLiteral("\r\n") + path);
    }
}

QString FindLrcLine(const QStringList &lines, qint32 ms)
{
    if (lines.isEmpty() || ms < 0)
        return QString();
    const QString time = FormatLrcTime(std::min<qint64>(ms, kLastTagMs));
    const auto after = std::upper_bound(lines.begin(), lines.end(), time,
                                        [](const QString &t, const QString &line) { return t < tagOf(line); });
    if (after == lines.begin())
        return QString();
    return std::prev(after)->mid(kTextStart);
}
