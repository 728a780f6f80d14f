/*
 * Tests joining the lyric files of a list of sounds into one file. Each sound's lyrics are found
 * beside it by base name and shifted by the lengths of the earlier sounds plus one millisecond.
 * The lines are written sorted, with CRLF line ends. A sound without lyrics either gets a line
 * with its base name at its start or is skipped. Lengths arrive as decimal millisecond strings,
 * and the last sound's length is never read.
 */
#include "compose/LyricsMerge.h"

#include "compose/LrcFinder.h"
#include "platform/Error.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

} // namespace

TEST(MergeLrcFiles, ShiftsLaterLyricsByEarlierLengthsPlusOneMs)
{
    struct Case {
        const char *name;
        QList<QPair<QString, QByteArray>> lyrics; // sound base name -> lrc content
        QStringList durations;
        SoundsWithoutLyrics withoutLyrics;
        QByteArray expected;
    };
    // Third case traced: B starts at 10009 + 1 = 10010 ms, so its tag at zero becomes 000:10.01,
    // and A's two lines are written in time order although its file lists them reversed. In the
    // first case B's name line lands at 60001 ms, shown as 001:00.00 because the extra millisecond
    // is cut off.
    const Case cases[] = {
        {"first has lyrics", {{"A", "[00:01.00]a"}}, {"60000", "5000"}, SoundsWithoutLyrics::ShowName,
         "[000:01.00]a\r\n[001:00.00]B\r\n"},
        {"second has lyrics", {{"B", "[00:01.00]b"}}, {"60000", "5000"}, SoundsWithoutLyrics::ShowName,
         "[000:00.00]A\r\n[001:01.00]b\r\n"},
        {"both, unsorted on write", {{"A", "[00:02.00]a2\n[00:01.00]a1"}, {"B", "[00:00.00]b"}},
         {"10009"}, SoundsWithoutLyrics::ShowName,
         "[000:01.00]a1\r\n[000:02.00]a2\r\n[000:10.01]b\r\n"},
        {"without name lines", {{"B", "[00:01.00]b"}}, {"60000"}, SoundsWithoutLyrics::Skip,
         "[001:01.00]b\r\n"},
    };
    for (const auto &c : cases) {
        TempDir dir;
        for (const auto &[name, content] : c.lyrics)
            dir.write(name + ".lrc", content);
        const QString target = dir.file("out/merged.lrc");
        QDir().mkpath(dir.file("out"));
        // The sounds need not exist; only their names lead to the lyric files.
        MergeLrcFiles({dir.file("A.mp3"), dir.file("B.wav")}, c.durations, target, c.withoutLyrics);
        EXPECT_EQ(FileBytesOrMissing(target), c.expected) << c.name;
    }
}

TEST(MergeLrcFiles, OnlyTheMiddleOfThreeSoundsHasLyrics)
{
    TempDir dir;
    // The ti tag is not a time and is dropped, while the UTF-8 name and text must survive. The
    // second sound starts at 1001 ms, so 1500 becomes 2501, shown as 000:02.50.
    dir.write(QStringLiteral("二.lrc"), QStringLiteral("[ti:x]\n[00:01.50]中间\n").toUtf8());
    const QString target = dir.file("m.lrc");
    MergeLrcFiles({dir.file("one.mp3"), dir.file(QStringLiteral("二.mp3")), dir.file("three.mp3")},
                  {"1000", "2000", "3000"}, target, SoundsWithoutLyrics::ShowName);
    EXPECT_EQ(FileBytesOrMissing(target),
              QStringLiteral("[000:00.00]one\r\n[000:02.50]中间\r\n[000:03.00]three\r\n").toUtf8());
}

TEST(MergeLrcFiles, MissingOrBadLengthRaisesAndWritesNothing)
{
    TempDir dir;
    dir.write("B.lrc", "[00:01.00]b");
    const QString target = dir.file("m.lrc");
    const QStringList sounds = {dir.file("A.mp3"), dir.file("B.mp3")};
    // An empty list lacks the first sound's length and 12a is not a number; both raise before the
    // target is created.
    EXPECT_THROW(MergeLrcFiles(sounds, {}, target, SoundsWithoutLyrics::ShowName), QxError);
    EXPECT_THROW(MergeLrcFiles(sounds, {"12a"}, target, SoundsWithoutLyrics::ShowName), QxError);
    EXPECT_FALSE(QFile::exists(target));
    // The last sound's own length is never needed.
    MergeLrcFiles(sounds, {"0"}, target, SoundsWithoutLyrics::ShowName);
    EXPECT_EQ(FileBytesOrMissing(target), QByteArray("[000:00.00]A\r\n[000:01.00]b\r\n"));
}

TEST(FindLrcFileFor, IgnoresAsciiLetterCase)
{
    TempDir dir;
    // The lyric file is the sound's path with its last extension replaced by lrc, matched without
    // regard to ASCII case. song.lrc.mp3 has the base name song.lrc, so nothing matches it.
    const QString lower = dir.write("song.LRC", "x");
    EXPECT_EQ(FindLrcFileFor(dir.file("Song.mp3")), lower);
    EXPECT_EQ(FindLrcFileFor(dir.file("SONG.WAV")), lower);
    EXPECT_EQ(FindLrcFileFor(dir.file("other.mp3")), QString());
    EXPECT_EQ(FindLrcFileFor(dir.file("song.lrc.mp3")), QString());
    // A name of the same case wins over others.
    const QString exact = dir.write("Song.lrc", "y");
    EXPECT_EQ(FindLrcFileFor(dir.file("Song.mp3")), exact);
    // A folder with the name is no lyric file.
    QDir().mkpath(dir.file("dir.lrc"));
    EXPECT_EQ(FindLrcFileFor(dir.file("dir.mp3")), QString());
}

TEST(MergeLrcFiles, FindsLyricsOfAnyLetterCase)
{
    TempDir dir;
    dir.write("b.LRC", "[00:01.00]b");
    const QString target = dir.file("m.lrc");
    // b.LRC pairs with B.mp3. B starts at 2001 ms, so its 1000 ms line lands at 3001, shown as
    // 000:03.00, and Skip leaves A out.
    MergeLrcFiles({dir.file("A.mp3"), dir.file("B.mp3")}, {"2000"}, target, SoundsWithoutLyrics::Skip);
    EXPECT_EQ(FileBytesOrMissing(target), QByteArray("[000:03.00]b\r\n"));
}
