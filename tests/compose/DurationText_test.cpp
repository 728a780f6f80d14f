/*
 * Checks the duration formatters, which split milliseconds into hours, minutes, seconds and
 * milliseconds with no wrap at a day. Also checks SecondsToTime, which accepts only seconds within
 * one day.
 */
#include "compose/DurationText.h"

#include "platform/Error.h"

#include <gtest/gtest.h>

namespace {

TEST(DurationText, HoursMinutesSecondsAndMilliseconds)
{
    const struct {
        qint64 ms;
        const char *full, *hms;
    } cases[] = {
        {0, "00:00:00.000", "00:00:00"},
        {3723456, "01:02:03.456", "01:02:03"},
        {86399999, "23:59:59.999", "23:59:59"},
        {90000000, "25:00:00.000", "25:00:00"}, // not wrapped at 24 hours
        {360000000, "100:00:00.000", "100:00:00"},
        {3600000LL * 1234 + 61001, "1234:01:01.001", "1234:01:01"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FormatDurationHmsMs(c.ms), QString::fromLatin1(c.full)) << c.ms;
        EXPECT_EQ(FormatDurationHms(c.ms), QString::fromLatin1(c.hms)) << c.ms;
    }
}

TEST(DurationText, SecondsToTimeWithinADay)
{
    EXPECT_EQ(SecondsToTime(0), QTime(0, 0, 0, 0));
    EXPECT_EQ(SecondsToTime(3723), QTime(1, 2, 3, 0));
    EXPECT_EQ(SecondsToTime(86399), QTime(23, 59, 59, 0));
    // 86400 is the first second past a day, so both it and a negative value raise QxError.
    EXPECT_THROW(SecondsToTime(86400), QxError);
    EXPECT_THROW(SecondsToTime(-1), QxError);
}

} // namespace
