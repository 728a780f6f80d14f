/*
 * Tests the text helpers. DecodeText reads bytes line by line, taking UTF-8 with or without a BOM
 * and otherwise GB18030, while keeping line ends. Case folding touches ASCII only, TrimBlanks
 * drops ASCII blanks and controls, and SplitTextLines ends lines at CR, LF or CRLF.
 */
#include "platform/Text.h"

#include <gtest/gtest.h>

TEST(DecodeText, Utf8WithAndWithoutBomAndGb18030ReadAlike)
{
    const QString expected = QStringLiteral("青禾 lyrics");
    const QByteArray utf8 = expected.toUtf8();
    // "青禾" in GB18030 (GBK range) followed by ASCII.
    const QByteArray gb = QByteArray("\xC7\xE0\xBA\xCC") + " lyrics";
    EXPECT_EQ(DecodeText(utf8), expected);
    EXPECT_EQ(DecodeText("\xEF\xBB\xBF" + utf8), expected);
    EXPECT_EQ(DecodeText(gb), expected);
}

TEST(DecodeText, EachLineIsReadInItsOwnEncoding)
{
    // A UTF-8 line, a line with one stray byte, a GB18030 line, a UTF-8 line.
    const QByteArray bytes = QStringLiteral("e_text=青禾水印\r\n").toUtf8() + "junk=\xFF\r\n" +
                             "gb=\xC7\xE0\xBA\xCC\n" + QStringLiteral("[歌]").toUtf8();
    const QStringList lines = SplitTextLines(DecodeText(bytes));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("e_text=青禾水印"));
    // Only the prefix is checked, so what the stray byte becomes is left open. The line must still
    // not pull its neighbours out of their own encodings.
    EXPECT_TRUE(lines[1].startsWith("junk="));
    EXPECT_EQ(lines[2], QStringLiteral("gb=青禾"));
    EXPECT_EQ(lines[3], QStringLiteral("[歌]"));
    // Line ends stay as they were.
    EXPECT_EQ(DecodeText("a\r\n\xFF\rb\n").count('\r'), 2);
    EXPECT_EQ(DecodeText("\xEF\xBB\xBF\xC7\xE0\n" + QStringLiteral("禾").toUtf8()), QStringLiteral("青\n禾"));
}

TEST(DecodeText, TruncatedSequenceDoesNotStopDecoding)
{
    const QString text = DecodeText(QByteArray("ab\xC7"));
    EXPECT_TRUE(text.startsWith("ab"));
}

TEST(TextHelpers, CaseFoldingIsAsciiOnly)
{
    EXPECT_EQ(AsciiLower(QStringLiteral("ABC.JPG Ä")), QStringLiteral("abc.jpg Ä"));
    EXPECT_EQ(AsciiUpper(QStringLiteral("abc ä")), QStringLiteral("ABC ä"));
    EXPECT_TRUE(SameTextAscii("Thumbs.DB", "thumbs.db"));
    EXPECT_FALSE(SameTextAscii(QStringLiteral("Ä"), QStringLiteral("ä")));
}

TEST(TextHelpers, TrimRemovesBlanksAndControlsOnly)
{
    EXPECT_EQ(TrimBlanks(QString("\t \x01 a b \r\n")), QString("a b"));
    // U+3000 is a blank outside ASCII, so TrimBlanks keeps it.
    EXPECT_EQ(TrimBlanks(QStringLiteral("\u3000x\u3000")), QStringLiteral("\u3000x\u3000"));
    EXPECT_EQ(TrimBlanks("   "), QString());
}

TEST(TextHelpers, LinesEndAtCrLfOrCrLf)
{
    const struct {
        const char *text;
        QStringList lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\nc", {"a", "b", "c"}},
        {"a\n\rb", {"a", "", "b"}},
        {"\n", {""}},
    };
    // A lone LF gives one empty line, and no empty line follows a final terminator. LF followed by
    // CR ends two lines, because only CR followed by LF counts as one pair.
    for (const auto &c : cases)
        EXPECT_EQ(SplitTextLines(QString::fromUtf8(c.text)), c.lines) << c.text;
}
