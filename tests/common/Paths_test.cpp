/*
 * Checks the helpers that split a path into folder, name and extension. Only '/' separates
 * folders. The name is trimmed and then cut at its last dot, and the extension keeps its dot and
 * is lower-cased in ASCII only.
 */
#include "common/Paths.h"

#include "platform/Folders.h"

#include <gtest/gtest.h>

namespace {
struct PathCase {
    const char *path;
    const char *name;
    const char *ext;
    const char *folder;
};

// Each row gives a path and its expected name, extension and folder. The folder keeps its trailing
// slash and is empty when the path has no slash.
const PathCase pathCases[] = {
    {"C:/pics/a.b.jpg", "a.b", ".jpg", "C:/pics/"},
    {"/home/u/Photo.JPG", "Photo", ".jpg", "/home/u/"},
    {"a.jpg", "a", ".jpg", ""},
    {"/pics/readme", "readme", "", "/pics/"},
    // "\" and ":" are name characters, not separators.
    {"C:\\pics\\readme", "C:\\pics\\readme", "", ""},
    {"/x/C:\\pics\\a.b.PNG", "C:\\pics\\a.b", ".png", "/x/"},
    {"/x/c:name.gif", "c:name", ".gif", "/x/"},
    // The name is trimmed before it is cut.
    {"/pics/ photo.Jpeg \t", "photo", ".jpeg", "/pics/"},
    {"/pics/.hidden", "", ".hidden", "/pics/"},
    {"/pics/archive.", "archive", ".", "/pics/"},
    {"/pics/", "", "", "/pics/"},
    {"/", "", "", "/"},
    {"", "", "", ""},
};
} // namespace

TEST(Paths, SplitsOnSlashOnly)
{
    for (const PathCase &c : pathCases) {
        const QString path = QString::fromUtf8(c.path);
        SCOPED_TRACE(c.path);
        EXPECT_EQ(GetPathFileName(path), QString::fromUtf8(c.name));
        EXPECT_EQ(GetPathFileExt(path), QString::fromUtf8(c.ext));
        EXPECT_EQ(GetPathFolder(path), QString::fromUtf8(c.folder));
    }
}

TEST(Paths, ExtensionFoldsAsciiCaseOnly)
{
    EXPECT_EQ(GetPathFileExt(QStringLiteral("/a/图片.JPÄG")), QStringLiteral(".jpÄg"));
    EXPECT_EQ(GetPathFileName(QStringLiteral("/a/图片.JPG")), QStringLiteral("图片"));
}

TEST(Paths, AppFolderEndsInSlash)
{
    // The override sets the folder directly, and a slash is appended. Clearing it with an empty
    // string falls back to the real program folder, which also ends in a slash.
    SetProgramFolderOverride(QStringLiteral("/tmp/qx-app-folder"));
    EXPECT_EQ(GetAppFolder(), QStringLiteral("/tmp/qx-app-folder/"));
    SetProgramFolderOverride(QString());
    EXPECT_TRUE(GetAppFolder().endsWith('/'));
}
