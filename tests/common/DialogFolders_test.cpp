/*
 * Checks that each named file dialog opens in the folder where it last confirmed a choice, and
 * that these folders are kept in a [DialogFolders] section of the settings file. When nothing
 * usable is remembered, the dialog falls back to the request's own start folder, or else to the
 * home folder. TestDialogs supplies scripted answers, one queue for save dialogs and one for open
 * dialogs. It also records every request, so startedIn can report the folder each call opened in.
 */
#include "common/DialogFolders.h"

#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// The name is the key the folder is remembered under; the second test shows that an empty name
// writes nothing to the settings file.
FileDialogRequest dialog(const char *name)
{
    FileDialogRequest r;
    r.name = QString::fromLatin1(name);
    r.filter = QStringLiteral("*.mp4|*.mp4");
    return r;
}

// Save and open requests are recorded in one list, so indexes 0, 1, 2 follow the order of the
// calls within a test.
QString startedIn(size_t request) { return TestDialogs().fileRequests.at(request).initialFolder; }

} // namespace

TEST(DialogFolders, EachDialogOpensWhereItWasLastConfirmed)
{
    TempDir dir;
    const QString ini = dir.file("QxPhotoreel.ini");
    QDir().mkpath(dir.file("视频/新"));
    QDir().mkpath(dir.file("图片;a"));
    // The empty middle answer stands for a cancelled dialog; folder names with CJK text and a
    // semicolon check that they are stored and read back unchanged.
    TestDialogs().saveAnswers = {dir.file("视频/新/show.mp4"), {}, dir.file("视频/新/again.flv")};
    TestDialogs().openAnswers = {{dir.file("图片;a/1.jpg"), dir.file("elsewhere/2.jpg")}, {}};

    // Nothing remembered yet: the home folder.
    EXPECT_EQ(SaveFileRemembered(dialog("dlgSave1"), ini), dir.file("视频/新/show.mp4"));
    EXPECT_EQ(startedIn(0), QDir::homePath());
    EXPECT_EQ(OpenFilesRemembered(dialog("OpenPictureDialog1"), ini).size(), 2);
    EXPECT_EQ(startedIn(1), QDir::homePath());

    // Each dialog its own folder; the first chosen file's for several.
    EXPECT_EQ(SaveFileRemembered(dialog("dlgSave1"), ini), QString()); // cancelled: remembers nothing new
    // The remembered value is the chosen file's folder with a trailing slash, not the file itself.
    EXPECT_EQ(startedIn(2), dir.file("视频/新/"));
    EXPECT_TRUE(OpenFilesRemembered(dialog("OpenPictureDialog1"), ini).isEmpty());
    EXPECT_EQ(startedIn(3), dir.file("图片;a/"));
    SaveFileRemembered(dialog("dlgSave1"), ini);
    EXPECT_EQ(startedIn(4), dir.file("视频/新/"));

    // Kept in a section of their own of the settings file.
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains("[DialogFolders]")) << text.toStdString();
    EXPECT_TRUE(text.contains("dlgSave1=" + dir.file("视频/新/"))) << text.toStdString();
}

TEST(DialogFolders, AFolderThatIsGoneOrAnUnnamedDialogKeepsTheRequestsOwnStart)
{
    TempDir dir;
    // The stored folder does not exist, so it must not be used as the start.
    const QString ini = dir.write("QxPhotoreel.ini", "[DialogFolders]\ndlgSave1=/no/such/folder/\n");
    FileDialogRequest request = dialog("dlgSave1");
    request.initialFolder = dir.path();
    SaveFileRemembered(request, ini);
    EXPECT_EQ(startedIn(0), dir.path());
    SaveFileRemembered(dialog("dlgSave1"), ini);
    // With neither a usable remembered folder nor an initialFolder of its own, the request starts
    // in the home folder.
    EXPECT_EQ(startedIn(1), QDir::homePath());

    TestDialogs().saveAnswers = {dir.file("x.mp4")};
    SaveFileRemembered(dialog(""), ini);
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("[DialogFolders]\ndlgSave1=/no/such/folder/\n"));
}

TEST(DialogFolders, AnUnwritableSettingsFileStillGivesTheChoice)
{
    TempDir dir;
    // A folder in the settings file's place makes writing it fail; the chosen file must still be
    // returned.
    QDir().mkpath(dir.file("QxPhotoreel.ini")); // a folder where the file should be
    TestDialogs().saveAnswers = {dir.file("x.mp4")};
    EXPECT_EQ(SaveFileRemembered(dialog("dlgSave1"), dir.file("QxPhotoreel.ini")), dir.file("x.mp4"));
}
