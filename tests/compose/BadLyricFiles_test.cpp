// LRC files that are damaged, hostile or not lyrics at all: reading them never
// crashes, hangs or balloons; it gives the usable lines or a message with the path.

#include "compose/LrcTime.h"
#include "compose/Lyrics.h"
#include "compose/LyricsMerge.h"
#include "platform/Error.h"
#include "support/RandomBytes.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>


namespace {

// Sums the character counts of all lines, to bound how much text the tag-repeating reader
// produces.
qsizetype totalSize(const QStringList &lines)
{
    qsizetype size = 0;
    for (const QString &line : lines)
        size += line.size();
    return size;
}

TEST(BadLyricFiles, JunkGivesOnlyWellFormedLines)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        QStringList lines;
    };
    // The expected lines show the reader rewriting tags with three minute digits ([00:01.00]
    // becomes [000:01.00]), turning a bare count of 59999999 ms (999 min 59.999 s) into
    // [999:59.99], keeping NUL as text and splitting on a lone CR.
    const Case cases[] = {
        {"empty", "", {}},
        {"nul bytes", QByteArray("[00:01.00]a\0b\n[00:02.00]\0\0\n", 27),
         {QString::fromUtf16(u"[000:01.00]a\0b", 14), "[000:02.00]"}},
        {"random", RandomBytes(64 * 1024, 7), {}},
        {"utf-16 text", QByteArray("\xFF\xFE[\0" "0\0" "0\0:\0" "0\0" "1\0.\0" "0\0" "0\0]\0x\0", 24), {}},
        {"unclosed brackets", QByteArray(100000, '['), {}},
        {"cr only", "[00:01.00]a\r[00:02.00]b\r", {"[000:01.00]a", "[000:02.00]b"}},
        {"last minute before the limit", "[999:59.99]end\n", {"[999:59.99]end"}},
        {"1000 minutes", "[1000:00.00]x\n[60000000]y\n", {}},
        {"milliseconds just below the limit", "[59999999]z\n", {"[999:59.99]z"}},
        {"more digits than a number holds", "[99999999999999999999]x\n[00:01.99999999999]y\n", {}},
        {"negative and signed", "[-1000]x\n[+1000]y\n[-1:00.00]z\n", {}},
    };
    TempDir dir;
    for (const Case &c : cases) {
        const QString path = dir.write(QString::fromLatin1(c.name) + ".lrc", c.bytes);
        QStringList lines;
        ASSERT_NO_THROW(lines = LoadLrcFile(path)) << c.name;
        // Random bytes may happen to form lines, so only check that each kept line starts with a
        // tag whose nine characters parse as a time.
        if (QByteArray(c.name) == "random") {
            for (const QString &line : lines)
                EXPECT_TRUE(LrcTagTime(QStringView(line).mid(1, 9)).has_value()) << c.name;
        } else {
            EXPECT_EQ(lines, c.lines) << c.name;
        }
        // Times before, inside and far after the lyrics, and an empty list; only the absence of a
        // crash is checked.
        for (int ms : {0, 1000, 2000000000})
            FindLrcLine(lines, ms);
    }
}

TEST(BadLyricFiles, AVeryLongLineIsReadWhole)
{
    TempDir dir;
    const QByteArray text(4 << 20, 'x');
    const QString path = dir.write("long.lrc", "[00:01.00]" + text + "\n[00:02.00]b");
    const QStringList lines = LoadLrcFile(path);
    ASSERT_EQ(lines.size(), 2);
    // 11 is the rewritten tag [000:01.00] in front of the text.
    EXPECT_EQ(lines[0].size(), 11 + text.size());
    // 2000 ms falls on the second tag, whose text is b.
    EXPECT_EQ(FindLrcLine(lines, 2000), "b");
}

TEST(BadLyricFiles, ManyTagsInFrontOfALongTextDoNotMultiplyIt)
{
    // Every tag repeats the line's text; a small file must not grow into gigabytes.
    TempDir dir;
    // 20000 tags [0], [10] up to [199990] in front of 1 MiB of text; one copy of the text per tag
    // would be about 20 GiB of characters.
    QByteArray tags;
    for (int i = 0; i < 20000; ++i)
        tags += "[" + QByteArray::number(i * 10) + "]";
    const QString path = dir.write("tags.lrc", tags + QByteArray(1 << 20, 'y'));
    const qint64 fileSize = QFileInfo(path).size();
    // Either the output stays under 100 times the file size or the reader refuses with a message
    // naming the path; both pass.
    try {
        const QStringList lines = LoadLrcFile(path);
        EXPECT_LT(totalSize(lines), fileSize * 100);
    } catch (const QxError &e) {
        EXPECT_TRUE(e.message().endsWith("\r\n" + path)) << e.message().toStdString();
    }

    // Repeated tags with short texts, as real lyrics have them, are all kept.
    const QString chorus = dir.write("chorus.lrc", "[00:01.00][00:30.00][01:00.00]la la\n");
    EXPECT_EQ(LoadLrcFile(chorus).size(), 3);
}

TEST(BadLyricFiles, WhatIsNotAReadableFileRaisesWithThePath)
{
    TempDir dir;
    QDir().mkpath(dir.file("folder.lrc"));
    for (const QString &path : {dir.file("missing.lrc"), dir.file("folder.lrc")}) {
        try {
            LoadLrcFile(path);
            ADD_FAILURE() << path.toStdString();
        } catch (const QxError &e) {
            EXPECT_TRUE(e.message().endsWith("\r\n" + path)) << e.message().toStdString();
        }
    }
}

TEST(BadLyricFiles, MergingJunkLyricsWritesOnlyTheirUsableLines)
{
    TempDir dir;
    dir.write("a.mp3", "");
    dir.write("b.mp3", "");
    // a.lrc is random junk followed by one good line; b.lrc has a NUL and trailing text after its
    // tag.
    dir.write("a.lrc", RandomBytes(16 * 1024, 11) + "\n[00:01.00]a\n");
    dir.write("b.lrc", QByteArray("[00:02.00]b\0junk", 16));
    const QString target = dir.file("merged.lrc");
    // b's tag at 2000 ms is expected near 62000 ms, 60000 ms past its own time.
    MergeLrcFiles({dir.file("a.mp3"), dir.file("b.mp3")}, {"60000", "1000"}, target, SoundsWithoutLyrics::Skip);
    const QStringList merged = LoadLrcFile(target);
    ASSERT_FALSE(merged.isEmpty());
    EXPECT_TRUE(FindLrcLine(merged, 62010).startsWith("b")); // a NUL is an ordinary character

    // Shifted past the last tag that fits, a line is dropped when the file is read back.
    MergeLrcFiles({dir.file("a.mp3"), dir.file("b.mp3")}, {"59999000", "1000"}, target, SoundsWithoutLyrics::Skip);
    // 59999000 + 2000 = 60001000 ms, past the last readable tag at 59999999 ms.
    EXPECT_FALSE(LoadLrcFile(target).join('\n').contains("]b"));
}

} // namespace
