/*
 * Pins down the text forms of lyric times given in milliseconds. Tags have at least three minute
 * digits, and clocks add hours from one hour up; both are truncated to centiseconds. A strict tag
 * parser raises on bad input, and a looser tag reader returns no value for anything that is not a
 * time.
 */
#include "compose/LrcTime.h"

#include "platform/Error.h"

#include <gtest/gtest.h>

TEST(LrcTime, FormatsTagsAndClocks)
{
    struct Case {
        qint64 ms;
        const char *tag;
        const char *clock;
    };
    // Values below 10 ms vanish. 83456 ms is 1 min 23.456 s and is shown as 23.45 because the
    // third digit is dropped, not rounded. Minutes widen past three digits, so 360000000 ms gives
    // 6000, and negative input shows as zero.
    const Case cases[] = {
        {0, "000:00.00", "00:00.00"},
        {9, "000:00.00", "00:00.00"},
        {10, "000:00.01", "00:00.01"},
        {83456, "001:23.45", "01:23.45"},
        {3723456, "062:03.45", "01:02:03.45"},
        {3599999, "059:59.99", "59:59.99"},
        {3600000, "060:00.00", "01:00:00.00"},
        {59999999, "999:59.99", "16:39:59.99"},
        {360000000, "6000:00.00", "100:00:00.00"},
        {-5, "000:00.00", "00:00.00"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FormatLrcTime(c.ms), QString::fromLatin1(c.tag)) << c.ms;
        EXPECT_EQ(FormatClockCs(c.ms), QString::fromLatin1(c.clock)) << c.ms;
    }
}

TEST(LrcTime, ParsesTagsWithOneToThreeFractionDigits)
{
    struct Case {
        const char *tag;
        qint64 ms;
    };
    // The fraction is a decimal part of a second, so .4 is 400 ms and .45 is 450 ms.
    const Case cases[] = {
        {"001:23.45", 83450}, {"01:23.45", 83450}, {"01:23.456", 83456},
        {"01:23.4", 83400},   {"999:59.99", 59999990}, {"00:00.00", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParseLrcTime(QString::fromLatin1(c.tag)), c.ms) << c.tag;
    // Refused in turn: one minute digit, no fraction, a letter, one second digit, four fraction
    // digits, an empty fraction, an empty string and a bare number.
    for (const char *bad : {"1:23.45", "01:23", "0a:23.45", "01:2.45", "01:23.4567", "01:23.", "", "83450"})
        EXPECT_THROW(ParseLrcTime(QString::fromLatin1(bad)), QxError) << bad;
}

TEST(LrcTime, TagTimeAcceptsOnlyTimes)
{
    struct Case {
        const char *tag;
        std::optional<qint64> ms;
    };
    // Unlike the strict parser, a bare millisecond count is a time, anything after the first comma
    // is ignored, spaces are trimmed and seconds above 59 pass. 59999999 is the largest bare count
    // accepted, and a count too long for 64 bits gives no value.
    const Case cases[] = {
        {"83450", 83450},
        {"83450,2000", 83450},
        {" 01:23.45 ,x", 83450},
        {"00:75.00", 75000},
        {"59999999", 59999999},
        {"60000000", std::nullopt},
        {"ti:Title", std::nullopt},
        {"ti:ab.cde", std::nullopt},
        {"Chorus", std::nullopt},
        {"-5", std::nullopt},
        {"", std::nullopt},
        {",5", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LrcTagTime(QString::fromLatin1(c.tag)), c.ms) << c.tag;
}
