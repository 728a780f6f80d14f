/*
 * Checks four text helpers. ReplaceAllText replaces left to right, ignoring ASCII case.
 * SplitToList splits on an exact separator and keeps empty pieces. ParseHmsSeconds reads three
 * two-digit fields. Get3gpFrameSize picks a 3GP frame size for a width.
 */
#include "common/TextUtils.h"

#include "platform/Error.h"

#include <gtest/gtest.h>

TEST(ReplaceAllText, ReplacesLeftToRightIgnoringAsciiCase)
{
    struct Case {
        const char *text, *oldText, *newText, *expected;
    };
    // Each match is replaced and scanning resumes after it. So 'aaa' with 'aa' gives 'ba', and
    // each x of 'xXx' becomes 'xx', giving six characters.
    const Case cases[] = {
        {"a.JPG;b.jpg", ".jpg", ".png", "a.png;b.png"},
        {"aaa", "aa", "b", "ba"},            // no overlapping occurrences
        {"abc", "b", "bb", "abbc"},          // inserted text is not scanned again
        {"xXx", "x", "xx", "xxxxxx"},
        {"abc", "", "z", "abc"},             // empty Old: unchanged
        {"", "a", "b", ""},
        {"Ä ä", "ä", "o", "Ä o"},            // only ASCII letters fold
        {"图片图片", "片", "", "图图"},
        {"end", "END", "fin", "fin"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReplaceAllText(QString::fromUtf8(c.text), QString::fromUtf8(c.oldText),
                                 QString::fromUtf8(c.newText)),
                  QString::fromUtf8(c.expected));
    }
}

TEST(SplitToList, KeepsEmptyPiecesAndClearsTheList)
{
    struct Case {
        const char *text, *separator;
        QStringList expected;
    };
    // An empty text gives one empty piece, and an empty separator leaves the text as one piece.
    const Case cases[] = {
        {"图片|*.jpg;*.png|所有|*.*", "|", {"图片", "*.jpg;*.png", "所有", "*.*"}},
        {"a||b|", "|", {"a", "", "b", ""}},
        {"", "|", {""}},
        {"a--b-c", "--", {"a", "b-c"}},
        {"aXb", "x", {"aXb"}}, // separators compare case exactly
        {"abc", "", {"abc"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // The stale entry shows that SplitToList replaces the list rather than appending to it.
        QStringList list = {"stale"};
        SplitToList(list, QString::fromUtf8(c.text), QString::fromUtf8(c.separator));
        QStringList expected;
        for (const QString &s : c.expected)
            expected << s;
        EXPECT_EQ(list, expected);
    }
}

TEST(ParseHmsSeconds, ReadsThreeTwoDigitFields)
{
    struct Case {
        const char *text;
        int64_t seconds;
    };
    // After trimming, the text must be exactly eight characters long. The fields are read without
    // range checks, so '00:90:90' gives 90*60+90 = 5490.
    const Case cases[] = {
        {" 01:02:03 \t", 3723},
        {"01-02-03", 3723}, // the separators are not examined
        {"00:00:00", 0},
        {"99:59:59", 99 * 3600 + 59 * 60 + 59},
        {"00:90:90", 90 * 60 + 90},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseHmsSeconds(QString::fromUtf8(c.text)), c.seconds);
    }
}

TEST(ParseHmsSeconds, WrongLengthRaisesTheFormatMessage)
{
    // Seven or nine characters, or an empty or blank text, all raise the constant format message.
    for (const char *text : {"1:02:03", "001:02:03", "", "  "}) {
        SCOPED_TRACE(text);
        try {
            ParseHmsSeconds(QString::fromUtf8(text));
            ADD_FAILURE() << "no error";
        } catch (const QxError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("时间格式应为00:00:00!"));
        }
    }
}

TEST(ParseHmsSeconds, NonNumericFieldRaisesAConversionError)
{
    // A letter, a space or full-width digits pass the length check but fail integer conversion,
    // which raises a different message.
    for (const char *text : {"aa:02:03", "01:0x:03", "01:02:3x", "0 :02:03", "１２:00:00"}) {
        SCOPED_TRACE(text);
        try {
            ParseHmsSeconds(QString::fromUtf8(text));
            ADD_FAILURE() << "no error";
        } catch (const QxError &e) {
            EXPECT_NE(e.message(), QStringLiteral("时间格式应为00:00:00!"));
            EXPECT_TRUE(e.message().contains("not a valid integer"));
        }
    }
}

TEST(Get3gpFrameSize, PicksTheSmallestSizeNotNarrower)
{
    struct Case {
        int width;
        const char *size;
    };
    // Widths step through 128, 176, 352, 704 and 1408. A width of zero or less takes the smallest
    // size, and anything over 704 takes the largest.
    const Case cases[] = {
        {-5, "128:96"},     {0, "128:96"},      {128, "128:96"},    {129, "176:144"},
        {176, "176:144"},   {177, "352:288"},   {352, "352:288"},   {353, "704:576"},
        {704, "704:576"},   {705, "1408:1152"}, {100000, "1408:1152"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(Get3gpFrameSize(c.width), QString::fromUtf8(c.size));
    }
}
