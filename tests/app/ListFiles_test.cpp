/*
 * Checks how list files are written and read back. Files are written as UTF-8 with a newline after
 * every entry. Reading tolerates line-end styles, a byte order mark and GB18030 text, and a failed
 * save raises QxError without leaving a file behind. Each test works in its own TempDir.
 */
#include "app/ListFiles.h"

#include "platform/Error.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <gtest/gtest.h>

TEST(ListFiles, RoundTripKeepsOrderAndMissingFiles)
{
    TempDir dir;
    // Duplicates and paths to files that do not exist are kept exactly as written, in order.
    const QStringList items = {QStringLiteral("/照片/b 2.jpg"), QStringLiteral("/gone/never-existed.png"),
                               QStringLiteral("/a/a.jpg"), QStringLiteral("/照片/b 2.jpg")};
    SaveListFile(dir.file("imagelist.txt"), items);
    EXPECT_EQ(FileBytes(dir.file("imagelist.txt")),
              QStringLiteral("/照片/b 2.jpg\n/gone/never-existed.png\n/a/a.jpg\n/照片/b 2.jpg\n").toUtf8());
    EXPECT_EQ(LoadListFile(dir.file("imagelist.txt")), items);
}

TEST(ListFiles, ReadsTheTextFormsItMayFind)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        QStringList lines;
    };
    const QByteArray gbk = QStringEncoder("GB18030").encode(QStringLiteral("/音乐/歌.mp3"));
    // A blank line in the middle survives as an empty entry, the byte order mark is dropped, and
    // an empty file gives an empty list.
    const Case cases[] = {
        {"crlf", "/a.mp3\r\n/b.mp3\r\n", {"/a.mp3", "/b.mp3"}},
        {"no final line end", "/a.mp3\n/b.mp3", {"/a.mp3", "/b.mp3"}},
        {"blank line kept", "/a.mp3\n\n/b.mp3\n", {"/a.mp3", "", "/b.mp3"}},
        {"bom", "\xEF\xBB\xBF/a.mp3\n", {"/a.mp3"}},
        {"gb18030", gbk + "\r\n", {QStringLiteral("/音乐/歌.mp3")}},
        {"empty", "", {}},
    };
    TempDir dir;
    for (const Case &c : cases) {
        const QString path = dir.write(QString::fromLatin1(c.name), c.bytes);
        EXPECT_EQ(LoadListFile(path), c.lines) << c.name;
    }
    EXPECT_TRUE(LoadListFile(dir.file("missing.txt")).isEmpty());
}

TEST(ListFiles, EmptyListWritesAnEmptyFile)
{
    TempDir dir;
    dir.write("soundlist.txt", "/old.mp3\n");
    SaveListFile(dir.file("soundlist.txt"), {});
    EXPECT_TRUE(FileBytes(dir.file("soundlist.txt")).isEmpty());
}

TEST(ListFiles, AFailedWriteRaisesAndLeavesNoFile)
{
    TempDir dir;
    const QString path = dir.file("no-such-folder/imagelist.txt");
    // The folder does not exist, so the save cannot create the file.
    EXPECT_THROW(SaveListFile(path, {QStringLiteral("/new.jpg")}), QxError);
    EXPECT_FALSE(QFile::exists(path));
}

// One line that is not UTF-8 never changes how the other lines read; a line
// that reads as an existing file in one encoding only is taken that way.
TEST(ListFiles, EachLineIsReadOnItsOwn)
{
    TempDir dir;
    const QString utf8 = dir.write(QStringLiteral("照片/青禾.jpg"), "x");
    const QString gbName = dir.write(QStringLiteral("音乐/歌.mp3"), "x");
    // The UTF-8 bytes of "中文" read as GB18030 give another name; only that
    // one exists.
    const QByteArray both = QStringLiteral("中文").toUtf8();
    const QString asGb = QStringDecoder("GB18030").decode(both);
    ASSERT_NE(asGb, QStringLiteral("中文"));
    const QString gbOnly = dir.write(asGb + ".mp3", "x");
    const QString utf8Only = dir.write(QStringLiteral("中文.jpg"), "x");
    // Five lines are written. The first is UTF-8 and the second is GB18030 with a CRLF ending. The
    // third has bytes that are not valid UTF-8. The last two repeat the same ambiguous bytes, once
    // with an extension that exists only under the GB18030 reading and once with one that exists
    // only under the UTF-8 reading.
    const QByteArray bytes = utf8.toUtf8() + "\n" +
                             QStringEncoder("GB18030").encode(gbName) + "\r\n" +
                             dir.path().toUtf8() + "\xFF\xFE broken.jpg\n" +
                             dir.path().toUtf8() + both + ".mp3\n" + dir.path().toUtf8() + both + ".jpg\n";
    const QString list = dir.write("imagelist.txt", bytes);
    const QStringList lines = LoadListFile(list);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], utf8);
    EXPECT_EQ(lines[1], gbName);
    // The undecodable line is still returned, and its folder prefix reads unchanged.
    EXPECT_TRUE(lines[2].startsWith(dir.path()));
    EXPECT_EQ(lines[3], gbOnly);
    EXPECT_EQ(lines[4], utf8Only);
}

