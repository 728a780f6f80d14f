/*
 * Tests the lyric text normaliser and lookup. Each line with leading time tags becomes one line
 * per tag in a fixed-width tag form, other lines vanish, and the result is sorted so that plain
 * string order is also time order. LoadLrcFile reads the text from disk in either of two
 * encodings, and FindLrcLine picks the line in force at a given millisecond.
 */
#include "compose/Lyrics.h"

#include "platform/Error.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

TEST(ParseLrcText, NormalisesEachLine)
{
    struct Case {
        QString line;
        QStringList expected;
    };
    // Whitespace before the tag and trailing whitespace and control characters are removed, while
    // inner spaces are kept. Spaces inside the brackets are trimmed, and 75 seconds carries into
    // the minutes as 1:15.
    const Case cases[] = {
        {"[01:23.45]Hello", {"[001:23.45]Hello"}},
        {"[123:04.56]x", {"[123:04.56]x"}},
        {"[83450]x", {"[001:23.45]x"}},
        {"[83450,2000]x", {"[001:23.45]x"}},
        {"[01:23.45,2000]x", {"[001:23.45]x"}},
        {"  \t[00:01.00]  two  words \x01", {"[000:01.00]  two  words"}},
        {"[ 00:02.00 ]x", {"[000:02.00]x"}},
        {"[00:03.00]", {"[000:03.00]"}},
        {"[00:75.00]x", {"[001:15.00]x"}},
        // A fraction of one to three digits is a fraction of a second.
        {"[01:23.456]x", {"[001:23.45]x"}},
        {"[01:23.4]x", {"[001:23.40]x"}},
        // Not a time: the line goes, the rest of the file stays.
        {"[ti:Title]", {}},
        {"[ti:ab.cde]", {}},
        {"[Chorus]x", {}},
        {"[01:23]x", {}},
        {"[1:23.45]x", {}},
        {"[01:23.4567]x", {}},
        {"[-5]x", {}},
        {"[60000000]x", {}},
        {"no tag", {}},
        {"x[00:01.00]y", {}},
        {"[00:01.00", {}},
        {"", {}},
        // Several leading time tags: one line each; other brackets are text.
        {"[00:05.00][00:01.00]la", {"[000:01.00]la", "[000:05.00]la"}},
        {"[00:01.00][Chorus]x", {"[000:01.00][Chorus]x"}},
        {"[00:01.00] [00:02.00]x", {"[000:01.00] [00:02.00]x"}},
        {QStringLiteral("[00:01.00]青禾"), {QStringLiteral("[000:01.00]青禾")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParseLrcText(c.line), c.expected) << c.line.toStdString();
}

TEST(ParseLrcText, SortsByTimeThenTextAcrossAnyLineEnds)
{
    // Lines may end in CRLF, LF or a lone CR. Equal times sort by text in code-unit order, so B
    // comes before a, and a before b.
    const QString text = "[ar:Someone]\r\n[25:00.00]late\n[01:23.456]early\r[00:05.00]b\r\n"
                         "[Chorus]\n[00:05.00]a\n\n[00:05.00]B";
    const QStringList expected = {"[000:05.00]B", "[000:05.00]a", "[000:05.00]b", "[001:23.45]early",
                                  "[025:00.00]late"};
    EXPECT_EQ(ParseLrcText(text), expected);
}

TEST(LoadLrcFile, Gb18030AndUtf8WithBomLoadEqual)
{
    TempDir dir;
    // "你好" and "歌词" in GB18030.
    const QByteArray gb = "[00:01.00]\xC4\xE3\xBA\xC3\r\n[00:02.50]\xB8\xE8\xB4\xCA\r\n";
    const QByteArray utf8 = "\xEF\xBB\xBF" + QStringLiteral("[00:01.00]你好\n[00:02.50]歌词\n").toUtf8();
    const QStringList expected = {QStringLiteral("[000:01.00]你好"), QStringLiteral("[000:02.50]歌词")};
    EXPECT_EQ(LoadLrcFile(dir.write("gb.lrc", gb)), expected);
    EXPECT_EQ(LoadLrcFile(dir.write("utf8.lrc", utf8)), expected);
}

TEST(LoadLrcFile, MissingFileRaises)
{
    TempDir dir;
    EXPECT_THROW(LoadLrcFile(dir.file("none.lrc")), QxError);
}

TEST(FindLrcLine, LastLineNotAfterTheTime)
{
    // The last line has a tag and no text, so from one minute on the lookup returns an empty
    // string.
    const QStringList lines = ParseLrcText("[00:05.00]first\n[00:10.00]second\n[00:10.00]third\n[01:00.00]");
    struct Case {
        qint32 ms;
        const char *expected;
    };
    // Tags hold centiseconds, so 4999 ms is still before the first line. At 10000 two lines share
    // the time and the later one, third, wins.
    const Case cases[] = {
        {-1, ""},           {0, ""},           {4990, ""},        {4999, ""},
        {5000, "first"},    {5009, "first"},   {9999, "first"},   {10000, "third"},
        {59999, "third"},   {60000, ""},       {2147483647, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FindLrcLine(lines, c.ms), QString::fromLatin1(c.expected)) << c.ms;
}

TEST(FindLrcLine, EmptyListAndLateTimes)
{
    EXPECT_EQ(FindLrcLine({}, 1000), QString());
    const QStringList lines = ParseLrcText("[999:59.99]end");
    // 999:59.99 is 59999990 ms, one more than this probe.
    EXPECT_EQ(FindLrcLine(lines, 59999989), QString());
    EXPECT_EQ(FindLrcLine(lines, 59999990), QString("end"));
    // Beyond 1000 minutes the fixed-width tags still compare as times.
    EXPECT_EQ(FindLrcLine(lines, 60000000), QString("end"));
}
