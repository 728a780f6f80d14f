/*
 * Converts between LRC clock text and milliseconds. A clock reads as mm:ss.f, with 2 or 3 minute
 * digits, 2 second digits and 1 to 3 fraction digits. LrcTagTime also accepts a plain number
 * before any comma and rejects values of 1000 minutes or more. The formatters clamp negative
 * values to 0 and cut off everything below hundredths.
 */
#include "compose/LrcTime.h"

#include "platform/Error.h"
#include "platform/Text.h"

#include <algorithm>

namespace {

constexpr qint64 kTagLimitMs = 1000LL * 60 * 1000;

QString padded(qint64 value, int width)
{
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

// Digits only, at most 15 of them (no overflow), as a number.
std::optional<qint64> readDigits(QStringView text)
{
    // At most 15 digits stay below 10^15, well inside qint64.
    if (text.isEmpty() || text.size() > 15)
        return std::nullopt;
    qint64 value = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

std::optional<qint64> readClock(QStringView tag)
{
    const qsizetype colon = tag.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return std::nullopt;
    const qsizetype dot = tag.indexOf(QLatin1Char('.'), colon + 1);
    if (dot < 0)
        return std::nullopt;
    const QStringView minutesText = tag.left(colon);
    const QStringView secondsText = tag.mid(colon + 1, dot - colon - 1);
    const QStringView fractionText = tag.mid(dot + 1);
    if (minutesText.size() < 2 || minutesText.size() > 3 || secondsText.size() != 2
        || fractionText.isEmpty() || fractionText.size() > 3)
        return std::nullopt;
    const auto minutes = readDigits(minutesText);
    const auto seconds = readDigits(secondsText);
    const auto fraction = readDigits(fractionText);
    if (!minutes || !seconds || !fraction)
        return std::nullopt;
    // The fraction is scaled by its digit count: "5" is 500 ms, "05" is 50 ms and "005" is 5 ms,
    // so "01:02.5" gives 60000 + 2000 + 500 = 62500.
    static constexpr int kFractionScale[] = {0, 100, 10, 1};
    return *minutes * 60000 + *seconds * 1000 + *fraction * kFractionScale[fractionText.size()];
}

} // namespace

QString FormatLrcTime(qint64 ms)
{
    ms = std::max<qint64>(ms, 0);
    const qint64 seconds = ms / 1000;
    // For example, 62345 ms becomes "001:02.34": minutes are padded to 3 digits and hundredths are
    // truncated.
    return padded(seconds / 60, 3) + QLatin1Char(':') + padded(seconds % 60, 2) + QLatin1Char('.')
           + padded(ms % 1000 / 10, 2);
}

qint64 ParseLrcTime(const QString &tag)
{
    const auto ms = readClock(tag);
    if (!ms)
        throw QxError(QStringLiteral("歌词时间格式错误: ") + tag);
    return *ms;
}

std::optional<qint64> LrcTagTime(QStringView tag)
{
    const qsizetype comma = tag.indexOf(QLatin1Char(','));
    const QString time = TrimBlanks(comma < 0 ? tag.toString() : tag.left(comma).toString());
    // Text without a colon is taken as a bare millisecond count: "1500,x" gives 1500.
    const auto ms = time.contains(QLatin1Char(':')) ? readClock(time) : readDigits(time);
    if (!ms || *ms >= kTagLimitMs)
        return std::nullopt;
    return ms;
}

QString FormatClockCs(qint64 ms)
{
    ms = std::max<qint64>(ms, 0);
    const QString hours = padded(ms / 3600000, 2);
    const QString rest = padded(ms / 60000 % 60, 2) + QLatin1Char(':') + padded(ms / 1000 % 60, 2)
                         + QLatin1Char('.') + padded(ms % 1000 / 10, 2);
    // Hours are shown only when nonzero: 3723450 gives "01:02:03.45", while 62345 gives
    // "01:02.34".
    return hours == QLatin1String("00") ? rest : hours + QLatin1Char(':') + rest;
}
