/*
 * Formats millisecond counts as clock text and turns a count of seconds into a time of day.
 */
#include "compose/DurationText.h"

#include "platform/Error.h"

QString FormatDurationHmsMs(qint64 ms)
{
    // %.2lld pads to at least two digits without capping them, so 3,723,004 ms gives 01:02:03.004.
    return QString::asprintf("%.2lld:%.2lld:%.2lld.%.3lld", static_cast<long long>(ms / 3600000),
                             static_cast<long long>(ms / 60000 % 60), static_cast<long long>(ms / 1000 % 60),
                             static_cast<long long>(ms % 1000));
}

QString FormatDurationHms(qint64 ms)
{
    // Cutting the text above at 8 characters would drop a digit from 100 hours on.
    return QString::asprintf("%.2lld:%.2lld:%.2lld", static_cast<long long>(ms / 3600000),
                             static_cast<long long>(ms / 60000 % 60), static_cast<long long>(ms / 1000 % 60));
}

QTime SecondsToTime(qint32 s)
{
    if (s < 0 || s >= 24 * 3600)
        throw QxError(QStringLiteral("时间超出范围(00:00:00至23:59:59)!\r\n") + QString::number(s) +
                      QStringLiteral("秒"));
    // The range check above keeps every field in range, so the QTime built here is valid.
    return QTime(s / 3600, s / 60 % 60, s % 60, 0);
}
