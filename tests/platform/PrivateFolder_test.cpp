/*
 * Checks that EnsurePrivateFolder leaves the given path as a real folder with mode 0700: it
 * creates the folder and its parents when missing, accepts one that is already private, narrows an
 * open one, and throws QxError when a symbolic link or a regular file stands in its place.
 */
#include "support/TempDir.h"

#include "platform/Error.h"
#include "platform/PrivateFolder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

unsigned modeOf(const QString &path)
{
    struct stat st {};
    // lstat does not follow links. Only the permission bits are kept (mask 07777). A failed lstat
    // gives 0xFFFF, which lies outside that range, so a check against 0700 fails instead of
    // passing by chance.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0xFFFFu;
}

TEST(PrivateFolder, CreatesMissingFolderAndParentsClosedToOthers)
{
    TempDir temp;
    const QString folder = temp.path() + "a/b/ffmpeg/";
    EnsurePrivateFolder(folder);
    EXPECT_EQ(modeOf(temp.path() + "a/b/ffmpeg"), 0700u);
    EnsurePrivateFolder(folder); // an existing private folder is fine
    EXPECT_EQ(modeOf(temp.path() + "a/b/ffmpeg"), 0700u);
}

TEST(PrivateFolder, OpenFolderIsClosed)
{
    TempDir temp;
    const QString folder = temp.path() + "open";
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0777);
    EnsurePrivateFolder(folder);
    EXPECT_EQ(modeOf(folder), 0700u);
}

TEST(PrivateFolder, LinkOrFileInItsPlaceIsRefused)
{
    TempDir temp;
    QDir().mkpath(temp.path() + "target");
    QFile::link(temp.path() + "target", temp.path() + "link");
    temp.write("file", "x");
    EXPECT_THROW(EnsurePrivateFolder(temp.path() + "link/"), QxError);
    EXPECT_THROW(EnsurePrivateFolder(temp.path() + "file"), QxError);
}

} // namespace
