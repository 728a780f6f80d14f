/*
 * Tests TFastIniFile, which loads an INI file once, parses lines only as far as lookups need them,
 * and writes the whole file back on UpdateFile or in its destructor when something changed. Each
 * test writes a fixture into a TempDir, drives reads, writes and erasures, and then compares the
 * saved bytes through FileBytesOrMissing. Instances sit in inner braces wherever the destructor's
 * save must happen before the bytes are checked. Later tests cover the switch to indexed key
 * lookups in large sections, decoding and encoding, refused input and failed saves. The last tests
 * cover TIniFile and the static CompareStringLists.
 */
#include "common/FastIniFile.h"

#include "platform/Error.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <sys/resource.h>

#include <gtest/gtest.h>

namespace {

// Makes a modification that touches nothing else, so a save happens.
void touch(TFastIniFile &ini)
{
    // The delete leaves the new [zz] header behind, so every file saved after touch ends with a
    // blank line and "[zz]".
    ini.WriteString("zz", "k", "1");
    ini.DeleteKey("zz", "k");
}

// The fixture mixes a comment line, a key with blanks around the name and after the value, an
// indented text line, a value with a padded inline comment and a blank line, all with CR LF
// endings.
const QByteArray GoldenText =
    "; settings\r\n"
    "[Form1]\r\n"
    "left=10\r\n"
    "k = v  \r\n"
    "  indented text\r\n"
    "width=10   ; width\r\n"
    "\r\n"
    "[fonts]\r\n"
    "font=00000000FFFFFFF4\r\n";

} // namespace

TEST(FastIniFile, UntouchedLinesComeBackByteForByteAndParsedKeysNormalised)
{
    TempDir dir;
    const QString path = dir.write("a.ini", GoldenText);
    {
        // The inner scope makes the destructor save before the bytes are compared.
        TFastIniFile ini(path);
        EXPECT_EQ(ini.ReadString("Form1", "k", "x"), "v");
        touch(ini);
    }
    // "k = v" was parsed by the lookup; "left" was scanned past and parsed too;
    // the lines after the match were never parsed and stay as read.
    QByteArray expected = GoldenText;
    // Only the line the lookup parsed loses its blanks; "width=10   ; width" further down keeps
    // its padding byte for byte.
    expected.replace("k = v  \r\n", "k=v\r\n");
    // The tail that touch adds: one blank separator line and the empty [zz] section.
    expected += "\r\n[zz]\r\n";
    EXPECT_EQ(FileBytesOrMissing(path), expected);
}

TEST(FastIniFile, NothingChangedWritesNothing)
{
    TempDir dir;
    const QString path = dir.write("a.ini", GoldenText);
    {
        TFastIniFile ini(path);
        // Writing the value the file already holds does not mark the file modified.
        ini.WriteString("Form1", "left", "10");
        EXPECT_FALSE(ini.Modified());
        // The file is removed before the destructor runs, so its absence afterwards proves that no
        // save took place.
        QFile::remove(path);
    }
    EXPECT_FALSE(QFile::exists(path));
}

// In the fixture the comment starts at column 11 (8 characters of "width=10" plus 3 blanks).
// "width=200" keeps it there with 2 blanks, and "width=1234" keeps it there with 1 blank.
// "width=12345" already reaches column 11, so one blank is kept and the comment moves to column
// 12.
TEST(FastIniFile, CommentKeepsItsColumnWhenTheValueChanges)
{
    struct Case { const char *value; QByteArray line; };
    const Case cases[] = {
        {"200", "width=200  ; width"},
        {"12345", "width=12345 ; width"},
        {"1234", "width=1234 ; width"},
    };
    for (const Case &c : cases) {
        TempDir dir;
        const QString path = dir.write("a.ini", "[S]\r\nwidth=10   ; width\r\n");
        {
            TFastIniFile ini(path);
            ini.WriteString("S", "width", c.value);
            EXPECT_TRUE(ini.Modified());
            EXPECT_EQ(ini.ReadString("S", "width", ""), c.value);
        }
        EXPECT_EQ(FileBytesOrMissing(path), "[S]\r\n" + c.line + "\r\n") << c.value;
    }
}

// The expected line keeps the ';' plus 254 more characters. The second comment uses a character
// that takes several UTF-8 bytes, so cutting by bytes would give a different result.
TEST(FastIniFile, LongCommentIsCutTo255Characters)
{
    // Characters, not bytes: a cut never splits a UTF-8 sequence.
    const QString comments[] = {";" + QString(300, 'c'), ";" + QString(300, QChar(0x6C49))};
    for (const QString &comment : comments) {
        TempDir dir;
        const QString path = dir.write("a.ini", "[S]\r\nk=1 " + comment.toUtf8() + "\r\n");
        {
            TFastIniFile ini(path);
            ini.WriteString("S", "k", "2");
        }
        EXPECT_EQ(FileBytesOrMissing(path), "[S]\r\nk=2 " + comment.left(255).toUtf8() + "\r\n");
    }
}

// The inline comment is cut before quotes are looked at. That is why "'a;b'" reads as "'a" and its
// unmatched quote stays. Only a pair of the same quote kind at both ends is removed, so a lone
// quote and mixed quotes are read unchanged.
TEST(FastIniFile, ReadStripsInlineCommentsAndMatchingQuotes)
{
    struct Case { QByteArray stored; QString read; };
    const Case cases[] = {
        {"a ; note", "a"},
        {"\"a;b\"", "a;b"},
        {"'a;b'", "'a"},
        {"\"\"", ""},
        {"\"", "\""},
        {"'x'", "x"},
        {"\"x'", "\"x'"},
    };
    for (const Case &c : cases) {
        TempDir dir;
        TFastIniFile ini(dir.write("a.ini", "[S]\r\nk=" + c.stored + "\r\n"));
        EXPECT_EQ(ini.ReadString("S", "k", "default"), c.read) << c.stored.constData();
    }
}

// " [A]" with a leading blank and "[B] ;c" with trailing text are not headers. "#x=1" is a key
// named "#x", not a comment. "=empty" is a key with an empty name, and "[]" is a header with an
// empty name.
TEST(FastIniFile, LineKindsAndNames)
{
    TempDir dir;
    TFastIniFile ini(dir.write("a.ini",
                               " [A]\r\n"
                               "[B] ;c\r\n"
                               "[C]\r\n"
                               "#x=1\r\n"
                               "=empty\r\n"
                               "[]\r\n"
                               "e=2\r\n"));
    EXPECT_EQ(ini.ReadSections(), QStringList({"C", ""}));
    EXPECT_EQ(ini.ReadString("C", "#x", ""), "1");
    // Empty names equal nothing, even a header "[]" or a line starting with "=".
    EXPECT_EQ(ini.ReadString("C", "", "d"), "d");
    EXPECT_EQ(ini.ReadString("", "e", "d"), "d");
    // Names differing in the case of ASCII letters are the same.
    EXPECT_EQ(ini.ReadString("c", "#X", ""), "1");
}

TEST(FastIniFile, CaseSensitiveModeComparesBytes)
{
    TempDir dir;
    // The fixture ends with a section and a key whose names are both empty.
    TFastIniFile ini(dir.write("a.ini", "[Sec]\r\nKey=1\r\n[]\r\n=e\r\n"));
    ini.SetCaseSensitive(true);
    EXPECT_EQ(ini.ReadString("sec", "Key", "d"), "d");
    EXPECT_EQ(ini.ReadString("Sec", "KEY", "d"), "d");
    EXPECT_EQ(ini.ReadString("Sec", "Key", "d"), "1");
    // Unlike the default mode, this mode lets an empty name match the "[]" header and the "=e"
    // line.
    EXPECT_EQ(ini.ReadString("", "", "d"), "e");
    ini.SetCaseSensitive(false);
    EXPECT_EQ(ini.ReadString("SEC", "KEY", "d"), "1");
}

// The cases show that an empty file gets no leading blank line and that an existing blank line at
// the end is not doubled.
TEST(FastIniFile, NewSectionGoesAtTheEndAfterOneBlankLine)
{
    struct Case { QByteArray before; QByteArray after; };
    const Case cases[] = {
        {"", "[N]\r\nk=v\r\n"},
        {"[A]\r\na=1\r\n", "[A]\r\na=1\r\n\r\n[N]\r\nk=v\r\n"},
        {"[A]\r\na=1\r\n\r\n", "[A]\r\na=1\r\n\r\n[N]\r\nk=v\r\n"},
    };
    for (const Case &c : cases) {
        TempDir dir;
        const QString path = dir.write("a.ini", c.before);
        {
            TFastIniFile ini(path);
            ini.WriteString("N", "k", "v");
        }
        EXPECT_EQ(FileBytesOrMissing(path), c.after) << c.before.constData();
    }
}

TEST(FastIniFile, NewKeyGoesAfterTheLastKeyOrTextLine)
{
    TempDir dir;
    // Section A ends in a text line followed by a comment about B and a blank line; section B
    // holds only a comment.
    const QString path = dir.write("a.ini", "[A]\r\na=1\r\ntext\r\n; about B\r\n\r\n[B]\r\n; only a comment\r\n");
    {
        TFastIniFile ini(path);
        // The blanks around " new " are dropped. The key lands after "text", ahead of the comment
        // and the blank line that belong to [B].
        ini.WriteString("A", " new ", "2");
        // With no key or text line in [B], the new key goes directly under the header, above the
        // comment.
        ini.WriteString("B", "b", "3");
        EXPECT_EQ(ini.ReadString("A", "new", ""), "2");
    }
    EXPECT_EQ(FileBytesOrMissing(path),
              "[A]\r\na=1\r\ntext\r\nnew=2\r\n; about B\r\n\r\n[B]\r\nb=3\r\n; only a comment\r\n");
}

TEST(FastIniFile, EmptyValueForNewKeyAddsTheLineWithoutMarkingModified)
{
    TempDir dir;
    TFastIniFile ini(dir.file("a.ini"));
    // The key line is added without setting Modified, so a file holding only this change is not
    // saved.
    ini.WriteString("S", "k", "");
    EXPECT_FALSE(ini.Modified());
    EXPECT_EQ(ini.ReadString("S", "k", "d"), "");
    EXPECT_EQ(ini.ReadSection("S"), QStringList({"k"}));
}

TEST(FastIniFile, EraseSectionKeepsTheCommentOfTheNextSection)
{
    struct Case { QByteArray body; QByteArray left; };
    const Case cases[] = {
        // A comment just above the next header stays, also with one blank after it.
        {"a=1\r\n; next\r\n", "; next\r\n"},
        {"a=1\r\n; next\r\n\r\n", "; next\r\n\r\n"},
        // A second blank line pulls the comment into the erased range.
        {"a=1\r\n; next\r\n\r\n\r\n", ""},
        // Comments between keys go with the section; trailing blanks too.
        {"; mine\r\na=1\r\n\r\n\r\n", ""},
    };
    for (const Case &c : cases) {
        TempDir dir;
        const QString path = dir.write("a.ini", "[A]\r\n" + c.body + "[B]\r\nb=2\r\n");
        {
            TFastIniFile ini(path);
            // Lower-case "a" erases [A] because names compare without regard to the case of ASCII
            // letters.
            ini.EraseSection("a");
            EXPECT_EQ(ini.ReadString("B", "b", ""), "2");
            EXPECT_EQ(ini.ReadSections(), QStringList({"B"}));
        }
        EXPECT_EQ(FileBytesOrMissing(path), c.left + "[B]\r\nb=2\r\n") << c.body.constData();
    }
}

TEST(FastIniFile, WriteWithEmptyIdent)
{
    TempDir dir;
    const QString path = dir.write("a.ini", "[S]\r\nk=1\r\n[T]\r\nt=2\r\n");
    TFastIniFile ini(path);
    // An empty key name with a non-empty value changes nothing.
    ini.WriteString("S", "", "value"); // does nothing
    EXPECT_FALSE(ini.Modified());
    ini.WriteString("S", "", ""); // erases S
    EXPECT_TRUE(ini.Modified());
    EXPECT_EQ(ini.ReadSections(), QStringList({"T"}));
    // Empty section, key and value together save the file at once and clear Modified.
    ini.WriteString("", "", ""); // saves
    EXPECT_FALSE(ini.Modified());
    EXPECT_EQ(FileBytesOrMissing(path), "[T]\r\nt=2\r\n");
}

TEST(FastIniFile, ErasingAMissingSectionStillRewritesTheFile)
{
    TempDir dir;
    const QString path = dir.write("a.ini", "[S]\r\nk = 1\r\n");
    {
        TFastIniFile ini(path);
        // Modified is set even though no section matched, so the destructor rewrites the file.
        ini.EraseSection("none");
        EXPECT_TRUE(ini.Modified());
        // Because every line is parsed, the save normalises "k = 1" to "k=1".
        ini.ReadSections(); // parses every line
    }
    EXPECT_EQ(FileBytesOrMissing(path), "[S]\r\nk=1\r\n");
}

TEST(FastIniFile, TextAfterNulIsDroppedAndLineBreakForms)
{
    TempDir dir;
    // The terminating NUL of the literal is left off by sizeof raw - 1, while the embedded NUL
    // stays in the file.
    static const char raw[] = "[S]\rk=1\n\r\nx=2\0[T]\r\ny=3";
    const QString path = dir.write("a.ini", QByteArray(raw, sizeof raw - 1));
    {
        TFastIniFile ini(path);
        // Everything after the NUL is ignored, so [T] and its key are never seen.
        EXPECT_EQ(ini.ReadSections(), QStringList({"S"}));
        EXPECT_EQ(ini.ReadString("S", "x", ""), "2");
        EXPECT_EQ(ini.ReadString("T", "y", "none"), "none");
        touch(ini);
    }
    // CR alone, LF alone and CR LF end lines; LF CR gives an empty line between.
    EXPECT_EQ(FileBytesOrMissing(path), "[S]\r\nk=1\r\n\r\nx=2\r\n\r\n[zz]\r\n");
}

TEST(FastIniFile, DuplicateSectionsUseTheLastHeader)
{
    TempDir dir;
    // The file holds [A], [B] and a second [A], each [A] with its own k.
    const QString path = dir.write("a.ini", "[A]\r\nk=1\r\n[B]\r\n[A]\r\nk=2\r\n");
    {
        TFastIniFile ini(path);
        // Every header is listed, duplicates included, in file order.
        EXPECT_EQ(ini.ReadSections(), QStringList({"A", "B", "A"}));
        EXPECT_EQ(ini.ReadString("A", "k", ""), "2");
        // The new key goes into the second [A], the one lookups find, and is erased together with
        // it below.
        ini.WriteString("A", "n", "3");
        ini.EraseSection("A");
        // The first [A] is found again once the second is gone.
        EXPECT_EQ(ini.ReadString("A", "k", ""), "1");
    }
    EXPECT_EQ(FileBytesOrMissing(path), "[A]\r\nk=1\r\n[B]\r\n");
}

namespace {

// One section holding two k= lines, padded with enough keys that the load
// switches key indexes on when indexed is set.
QByteArray duplicateKeyFile(bool indexed)
{
    // The file has one header, "k=first", the filler keys, and "K=last", which has the same name
    // as "k" apart from letter case. With 250 filler keys the section passes the size at which
    // indexes switch on; with 10 it stays below it.
    QByteArray text = "[A]\r\nk=first\r\n";
    const int filler = indexed ? 250 : 10;
    for (int i = 0; i < filler; ++i)
        text += "f" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\r\n";
    text += "K=last\r\n";
    return text;
}

} // namespace

class DuplicateKeys : public ::testing::TestWithParam<bool> {};

TEST_P(DuplicateKeys, LookupModeDecidesWhichDuplicateIsFound)
{
    const bool indexed = GetParam();
    TempDir dir;
    const QString path = dir.write("a.ini", duplicateKeyFile(indexed));
    TFastIniFile ini(path);
    // The indexed lookup finds the last of the duplicates, while the line-by-line scan stops at
    // the first.
    EXPECT_EQ(ini.ReadString("A", "k", ""), indexed ? "last" : "first");
    EXPECT_EQ(ini.KeyIndexMode(), indexed);
    // For each line in the section, the value is the one a lookup by its name returns, so both
    // entries show the same duplicate.
    const QStringList values = ini.ReadSectionValues("A");
    EXPECT_EQ(values.first(), indexed ? "k=last" : "k=first");
    EXPECT_EQ(values.last(), indexed ? "K=last" : "K=first");

    // Writes go to the duplicate that reads find.
    ini.WriteString("A", "k", "new");
    EXPECT_EQ(ini.ReadString("A", "k", ""), "new");
    // DeleteKey removes the first line in both modes.
    ini.DeleteKey("A", "k");
    EXPECT_EQ(ini.ReadString("A", "k", ""), indexed ? "new" : "last");
    ini.UpdateFile();
    const QByteArray saved = FileBytesOrMissing(path);
    EXPECT_FALSE(saved.contains("k=first"));
    EXPECT_EQ(saved.count("=new"), indexed ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, DuplicateKeys, ::testing::Bool());

class PaddedKeyNames : public ::testing::TestWithParam<bool> {};

// A new key is stored without the blanks around its name, so lookups ignore
// them too: otherwise the value written could not be read back and every
// write would add another line.
TEST_P(PaddedKeyNames, NameTheSameKeyAsTheTrimmedName)
{
    const bool indexed = GetParam();
    TempDir dir;
    const QString path = dir.write("a.ini", duplicateKeyFile(indexed));
    TFastIniFile ini(path);
    // The read loads the file, which settles the lookup mode before the padded names are used.
    ini.ReadString("A", "k", "");
    ASSERT_EQ(ini.KeyIndexMode(), indexed);
    ini.WriteString("A", " p ", "1");
    ini.WriteString("A", " p ", "2");
    EXPECT_EQ(ini.ReadString("A", " p ", ""), "2");
    EXPECT_EQ(ini.ReadString("A", "p", ""), "2");
    // The second write found the line the first write added instead of appending another one.
    EXPECT_EQ(ini.ReadSection("A").count("p"), 1);
    // Blanks after the name are ignored for DeleteKey as well.
    ini.DeleteKey("A", "p ");
    EXPECT_EQ(ini.ReadString("A", "p", "gone"), "gone");
}

INSTANTIATE_TEST_SUITE_P(Modes, PaddedKeyNames, ::testing::Bool());

TEST(FastIniFile, IndexModeSwitchesOnAt250LinesPerSection)
{
    struct Case { int sections; int keys; bool indexed; };
    // The headers are written first, so all keys belong to the last section. One section switches
    // on at 250 keys and not at 249. With two sections it takes 500 keys, and 499 is not enough.
    const Case cases[] = {{1, 250, true}, {1, 249, false}, {2, 499, false}, {2, 500, true}};
    for (const Case &c : cases) {
        QByteArray text;
        for (int s = 0; s < c.sections; ++s)
            text += "[S" + QByteArray::number(s) + "]\r\n";
        for (int k = 0; k < c.keys; ++k)
            text += "k" + QByteArray::number(k) + "=1\r\n";
        TempDir dir;
        TFastIniFile ini(dir.write("a.ini", text));
        // A lookup of a missing key is enough to load the file and decide the mode.
        ini.ReadString("S0", "k", "");
        EXPECT_EQ(ini.KeyIndexMode(), c.indexed) << c.sections << " " << c.keys;
    }
}

TEST(FastIniFile, IndexedLookupsFollowInsertionsAndRemovals)
{
    QByteArray text;
    // Two sections of 260 keys each put both sections into indexed mode. The value of each key
    // encodes its section and position, for example S1 k5 gives 1005.
    for (int s = 0; s < 2; ++s) {
        text += "[S" + QByteArray::number(s) + "]\r\n";
        for (int k = 0; k < 260; ++k)
            text += "k" + QByteArray::number(k) + "=" + QByteArray::number(s * 1000 + k) + "\r\n";
    }
    TempDir dir;
    TFastIniFile ini(dir.write("a.ini", text));
    ASSERT_EQ(ini.ReadString("S1", "k5", ""), "1005");
    ASSERT_TRUE(ini.KeyIndexMode());
    // S1's lines move down by one, so its indexes must follow the insertion in S0.
    ini.WriteString("S0", "added", "x"); // shifts every line of S1
    ini.DeleteKey("S0", "k0");
    EXPECT_EQ(ini.ReadString("S1", "k5", ""), "1005");
    EXPECT_EQ(ini.ReadString("S1", "k259", ""), "1259");
    EXPECT_EQ(ini.ReadString("S0", "added", ""), "x");
    // Erasing all of S0 moves S1 up by more than 260 lines, and the lookup must still find k0.
    ini.EraseSection("S0");
    EXPECT_EQ(ini.ReadString("S1", "k0", ""), "1000");
}

TEST(FastIniFile, TypedValues)
{
    TempDir dir;
    TFastIniFile ini(dir.write("a.ini",
                               "[S]\r\n"
                               "dec=-12\r\nhex=$FFFFFFF4\r\nhex0x=0x1f\r\nbad=12a\r\n"
                               "big=2147483648\r\nmin=-2147483648\r\nempty=\r\n"
                               "t=2\r\nf=0\r\nfl=1.5e2\r\nbadfl=1,5\r\n"));
    struct IntCase { const char *key; int expected; };
    // "$" and "0x" both mark hex. $FFFFFFF4 wraps to -12 as a 32-bit value, while 2147483648
    // decimal is out of range and gives the default. A trailing letter, an empty value and a
    // missing key all give the default 7.
    const IntCase ints[] = {{"dec", -12}, {"hex", -12}, {"hex0x", 31}, {"bad", 7},
                            {"big", 7}, {"min", -2147483647 - 1}, {"empty", 7}, {"none", 7}};
    for (const IntCase &c : ints)
        EXPECT_EQ(ini.ReadInteger("S", c.key, 7), c.expected) << c.key;
    EXPECT_TRUE(ini.ReadBool("S", "t", false));
    EXPECT_FALSE(ini.ReadBool("S", "f", true));
    // A non-numeric value gives the default, so the default true comes back.
    EXPECT_TRUE(ini.ReadBool("S", "bad", true));
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "fl", 0), 150);
    // A decimal comma is not accepted, so the default is returned.
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "badfl", 3), 3);

    ini.WriteBool("S", "wb", true);
    ini.WriteInteger("S", "wi", -5);
    ini.WriteFloat("S", "wf", 0.1 + 0.2);
    EXPECT_EQ(ini.ReadString("S", "wb", ""), "1");
    EXPECT_EQ(ini.ReadString("S", "wi", ""), "-5");
    // 0.1 + 0.2 is not exactly 0.3 as a double, yet it is written as "0.3", so floats are stored
    // in a shortened form.
    EXPECT_EQ(ini.ReadString("S", "wf", ""), "0.3");
}

TEST(FastIniFile, FilesThatAreNotUtf8AreReadAsGb18030AndSavedAsUtf8)
{
    TempDir dir;
    // "[字体]\r\n名=宋体" in GB18030.
    const QString path = dir.write("a.ini", "[\xD7\xD6\xCC\xE5]\r\n\xC3\xFB=\xCB\xCE\xCC\xE5\r\n");
    {
        TFastIniFile ini(path);
        EXPECT_EQ(ini.ReadString(QStringLiteral("字体"), QStringLiteral("名"), ""), QStringLiteral("宋体"));
        touch(ini);
    }
    // A save writes the whole file in UTF-8, whatever encoding it was read in.
    EXPECT_EQ(FileBytesOrMissing(path), QStringLiteral("[字体]\r\n名=宋体\r\n\r\n[zz]\r\n").toUtf8());
}

TEST(FastIniFile, Utf8BomIsSkipped)
{
    TempDir dir;
    // The file starts with the UTF-8 byte order mark, which must not end up as part of the first
    // header.
    TFastIniFile ini(dir.write("a.ini", "\xEF\xBB\xBF[S]\r\nk=1\r\n"));
    EXPECT_EQ(ini.ReadString("S", "k", ""), "1");
}

TEST(FastIniFile, LineBreaksAndNulInWritesAreRefused)
{
    TempDir dir;
    const QString path = dir.write("a.ini", "[S]\r\nk=1\r\n");
    TFastIniFile ini(path);
    // CR LF, LF, NUL and CR alone each could split or cut a line when the file is saved.
    const QString bad[] = {"a\r\n[X]", "a\nb", QString("a") + QChar(0) + "b", "a\r"};
    for (const QString &value : bad) {
        EXPECT_THROW(ini.WriteString("S", "k", value), QxError);
        EXPECT_THROW(ini.WriteString("S", value, "1"), QxError);
        EXPECT_THROW(ini.WriteString(value, "k", "1"), QxError);
    }
    // None of the refused writes changed anything or marked the file modified.
    EXPECT_FALSE(ini.Modified());
    EXPECT_EQ(ini.ReadString("S", "k", ""), "1");
}

// Ways to make a save fail: a folder without write permission (ignored when
// running as root) and a file-size limit that stands in for a full disk.
enum class SaveFailure { ReadOnlyFolder, FullDisk };

class FailedSave : public ::testing::TestWithParam<SaveFailure> {};

TEST_P(FailedSave, RaisesAndLeavesTheOldFileIntact)
{
    TempDir dir;
    const QByteArray old = "[S]\r\nk=old\r\n";
    // The file sits in a subfolder so that the folder's permissions can be taken away without
    // touching the TempDir itself.
    const QString path = dir.write("sub/a.ini", old);
    // The 4096-character value makes the saved file larger than the 1024-byte size limit used
    // below.
    const QString big(4096, QLatin1Char('v'));
    TFastIniFile ini(path);
    ini.WriteString("S", "k", big);

    rlimit savedLimit{};
    getrlimit(RLIMIT_FSIZE, &savedLimit);
    if (GetParam() == SaveFailure::ReadOnlyFolder) {
        QFile::setPermissions(dir.file("sub"), QFile::ReadOwner | QFile::ExeOwner);
        // If a file can still be created in the folder, the permission check is not enforced and
        // this case cannot fail.
        if (QFile(dir.file("sub/probe")).open(QIODevice::WriteOnly))
            GTEST_SKIP() << "running with rights that ignore folder permissions";
    } else {
        // With SIGXFSZ ignored, going past the size limit makes the write fail with an error
        // instead of ending the test process.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = savedLimit;
        small.rlim_cur = 1024;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    EXPECT_THROW(ini.UpdateFile(), QxError);
    // The limit and permissions are restored before the checks, so the second UpdateFile and the
    // later tests can write again.
    setrlimit(RLIMIT_FSIZE, &savedLimit);
    QFile::setPermissions(dir.file("sub"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    EXPECT_TRUE(ini.Modified());
    EXPECT_EQ(FileBytesOrMissing(path), old);
    // A failed save leaves only a.ini in the folder, with its old bytes.
    EXPECT_EQ(QDir(dir.file("sub")).entryList(QDir::Files), QStringList({"a.ini"}));
    // Modified stayed set after the failure, so this retry writes the pending change.
    ini.UpdateFile();
    EXPECT_EQ(FileBytesOrMissing(path), "[S]\r\nk=" + big.toUtf8() + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Ways, FailedSave,
                         ::testing::Values(SaveFailure::ReadOnlyFolder, SaveFailure::FullDisk));

TEST(FastIniFile, DestructorSwallowsSaveErrorsAndEmptyNameFailsToSave)
{
    // An empty file name reads as an empty file, so lookups give their defaults.
    TFastIniFile *ini = new TFastIniFile(QString());
    EXPECT_EQ(ini->ReadString("S", "k", "d"), "d");
    ini->WriteString("S", "k", "v");
    EXPECT_THROW(ini->UpdateFile(), QxError);
    // The destructor tries to save the pending write and must not let the error escape.
    EXPECT_NO_THROW(delete ini);
}

TEST(FastIniFile, ClearReadsTheFileAgain)
{
    TempDir dir;
    const QString path = dir.write("a.ini", "[S]\r\nk=1\r\n");
    // The file is loaded by the first read; the later rewrite on disk is not seen until Clear.
    TFastIniFile ini(path);
    EXPECT_EQ(ini.ReadString("S", "k", ""), "1");
    dir.write("a.ini", "[S]\r\nk=2\r\n");
    EXPECT_EQ(ini.ReadString("S", "k", ""), "1");
    ini.WriteString("S", "k", "3");
    // Clear drops the unsaved "3" and clears Modified, and the next read loads the file again.
    ini.Clear();
    EXPECT_FALSE(ini.Modified());
    EXPECT_EQ(ini.ReadString("S", "k", ""), "2");
}

TEST(FastIniFile, CompareStringLists)
{
    struct Case { QStringList a, b; int expected; };
    // A list that is a prefix of another sorts first. Items compare by bytes, so "B" sorts before
    // "b", and the UTF-8 bytes of "é" are above 0x7F, so unsigned comparison puts it after "z".
    const Case cases[] = {
        {{"a", "b"}, {"a"}, 1},
        {{"a"}, {"a", "b"}, -1},
        {{"a", "b"}, {"a", "b"}, 0},
        {{"a", "B"}, {"a", "b"}, -1},
        {{QStringLiteral("é")}, {"z"}, 1}, // bytes compare unsigned
        {{"ab"}, {"a"}, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TFastIniFile::CompareStringLists(c.a, c.b), c.expected);
}

TEST(IniFile, SavesAfterEveryWriteAndKeepsValuesExactly)
{
    TempDir dir;
    const QString path = dir.file("plain.ini");
    // TIniFile writes the file after every change, so the bytes are checked right after each call.
    TIniFile ini(path);
    // The ';' and the quotes are stored and read back exactly, without the comment and quote
    // handling of TFastIniFile.
    ini.WriteString("S", "k", "a;b");
    EXPECT_EQ(FileBytesOrMissing(path), "[S]\r\nk=a;b\r\n");
    ini.WriteString("S", "q", "'x'");
    ini.DeleteKey("S", "k");
    EXPECT_EQ(FileBytesOrMissing(path), "[S]\r\nq='x'\r\n");
    EXPECT_EQ(ini.ReadString("S", "q", ""), "'x'");
    ini.EraseSection("S");
    // Erasing the only section leaves an empty file rather than removing it.
    EXPECT_EQ(FileBytesOrMissing(path), "");
    EXPECT_FALSE(ini.Modified());
}

// One stray byte in the settings never garbles the other Chinese texts, and
// a save keeps them as they were.
TEST(FastIniFile, OneBadLineKeepsTheOthers)
{
    TempDir dir;
    const QByteArray good = QStringLiteral("[Form1]\r\ne_text=青禾水印\r\n").toUtf8();
    // "junk" holds bytes that are not valid UTF-8. The bytes of "list" are not UTF-8 either, yet
    // they are read below as proper text. The UTF-8 line before them stays intact, so the encoding
    // is settled line by line.
    const QString path = dir.write("QxPhotoreel.ini", good + "junk=\xFF\xFE\r\nlist=\xC7\xE0\xBA\xCC\r\n");
    {
        TFastIniFile ini(path);
        EXPECT_EQ(ini.ReadString("Form1", "e_text", ""), QStringLiteral("青禾水印"));
        EXPECT_EQ(ini.ReadString("Form1", "list", ""), QStringLiteral("青禾"));
        ini.WriteString("Form1", "other", "1");
        ini.UpdateFile();
    }
    TFastIniFile again(path);
    EXPECT_EQ(again.ReadString("Form1", "e_text", ""), QStringLiteral("青禾水印"));
    // The saved file begins with the original UTF-8 bytes unchanged.
    EXPECT_EQ(FileBytesOrMissing(path).left(good.size()), good);
}

