// List files that were damaged or written by other programs: every line end a
// text file may use splits lines, and junk never crashes the reader.

#include "app/ListFiles.h"

#include "support/RandomBytes.h"
#include "support/TempDir.h"

#include <QDir>

#include <gtest/gtest.h>


namespace {

TEST(BadListFiles, EveryLineEndSplitsLines)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        QStringList lines;
    };
    const Case cases[] = {
        {"cr only", "/a.jpg\r/b.jpg\r", {"/a.jpg", "/b.jpg"}},
        {"cr only, no final end", "/a.jpg\r/b.jpg", {"/a.jpg", "/b.jpg"}},
        {"mixed", "/a.jpg\r\n/b.jpg\r/c.jpg\n/d.jpg", {"/a.jpg", "/b.jpg", "/c.jpg", "/d.jpg"}},
        {"lf cr gives a blank line between", "/a.jpg\n\r/b.jpg\n", {"/a.jpg", "", "/b.jpg"}},
        {"line ends only", "\r\n\r\n", {"", ""}},
    };
    TempDir dir;
    for (const Case &c : cases)
        EXPECT_EQ(LoadListFile(dir.write(QString::fromLatin1(c.name), c.bytes)), c.lines) << c.name;
}

TEST(BadListFiles, JunkAndFoldersGiveLinesWithoutLineEnds)
{
    TempDir dir;
    const QStringList junk =
        LoadListFile(dir.write("junk.txt", RandomBytes(64 * 1024, 1) + QByteArray("\0/a.jpg\n", 8)));
    ASSERT_FALSE(junk.isEmpty());
    for (const QString &line : junk)
        EXPECT_FALSE(line.contains('\r') || line.contains('\n'));

    QDir().mkpath(dir.file("folder.txt"));
    EXPECT_TRUE(LoadListFile(dir.file("folder.txt")).isEmpty());
}

} // namespace
