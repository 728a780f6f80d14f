/*
 * Checks IsSameFile and FindSameFile. Two paths match when they resolve to one file, whether
 * through '..', doubled slashes, symbolic links, hard links or the working folder. A copy with
 * equal bytes does not match, and neither does a differently cased name here.
 */
#include "support/TempDir.h"

#include "common/SameFile.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

TEST(SameFile, ResolvedPathsAndInodesAreCompared)
{
    TempDir dir;
    const QString a = dir.write("a.mp3", "a");
    const QString b = dir.write("b.mp3", "a"); // same bytes, another file
    QDir().mkpath(dir.file("sub"));
    QFile::link(a, dir.file("sub/link.mp3"));
    ASSERT_EQ(::link(QFile::encodeName(a).constData(), QFile::encodeName(dir.file("hard.mp3")).constData()), 0);
    const struct {
        QString other;
        bool same;
    } cases[] = {
        {a, true},
        {dir.file("sub/../a.mp3"), true},
        {dir.file("sub/link.mp3"), true},
        {dir.file("hard.mp3"), true},
        {dir.file("./a.mp3"), true},
        {dir.file("sub//..//a.mp3"), true},
        {QStringLiteral("./sub/link.mp3"), true}, // relative to the working folder
        {QStringLiteral("a.mp3"), true},
        {b, false},
        {dir.file("A.mp3"), false},
        {QString(), false},
    };
    const QString savedFolder = QDir::currentPath();
    // Relative paths in the table resolve against the working folder, so it is moved into the
    // temporary directory and restored after the loop.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    for (const auto &c : cases)
        EXPECT_EQ(IsSameFile(a, c.other), c.same) << c.other.toStdString();
    QDir::setCurrent(savedFolder);
    // Files not there yet: their resolved paths.
    EXPECT_TRUE(IsSameFile(dir.file("new.mp4"), dir.file("sub/../new.mp4")));
    EXPECT_FALSE(IsSameFile(dir.file("new.mp4"), dir.file("other.mp4")));
    // FindSameFile returns the listed path that matches, passing over empty entries, and an empty
    // string when none does.
    EXPECT_EQ(FindSameFile(dir.file("sub/link.mp3"), {b, QString(), a}), a);
    EXPECT_EQ(FindSameFile(b, {a}), QString());
}

} // namespace
