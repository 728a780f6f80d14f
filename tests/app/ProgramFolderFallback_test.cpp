// A program folder that is not writable sends the program's own files to the
// per-user data folder; until that folder holds settings and lists of its
// own, those beside the executable are read.

#include "app/MainWindow.h"

#include "common/Paths.h"
#include "common/StopFlag.h"
#include "platform/Error.h"
#include "platform/Folders.h"
#include "support/MainWindowTest.h"
#include "support/TempDir.h"

#include <QDir>
#include <QListWidget>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

class ProgramFolderFallback : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The executable's folder, and the per-user folder the program moved to.
        QDir().mkpath(beside);
        QDir().mkpath(perUser);
        SetExecutableFolderOverride(beside);
        SetProgramFolderOverride(perUser);
        StopRequested = false;
    }
    void TearDown() override
    {
        SetProgramFolderOverride({});
        SetExecutableFolderOverride({});
    }

    TempDir dir;
    QString beside = dir.file("program/");
    QString perUser = dir.file("user/");
};

} // namespace

TEST_F(ProgramFolderFallback, TheListsAndSettingsBesideTheExecutableAreShown)
{
    dir.write("program/imagelist.txt", "/p/1.jpg\n/p/2.jpg\n");
    dir.write("program/soundlist.txt", "/s/a.mp3\n");
    dir.write("program/QxPhotoreel.ini", "[Form1]\r\ne_delay=1234\r\n");
    auto form = StartMainWindow(); // its first preview fails: the pictures are not there
    EXPECT_EQ(ListItems(form->BitmapListBox), QStringList({"/p/1.jpg", "/p/2.jpg"}));
    EXPECT_EQ(ListItems(form->lb_sound), QStringList({"/s/a.mp3"}));
    EXPECT_EQ(form->e_delay->value(), 1234);
    form->close();
    form.reset();

    // Saved to the per-user folder; the files beside the executable stay.
    EXPECT_TRUE(QFile::exists(perUser + "imagelist.txt"));
    EXPECT_TRUE(QFile::exists(perUser + "QxPhotoreel.ini"));
    EXPECT_EQ(ProgramFileToRead("imagelist.txt"), perUser + "imagelist.txt");
}

TEST_F(ProgramFolderFallback, ThePerUserFilesWinOnceTheyExist)
{
    dir.write("program/imagelist.txt", "/old/1.jpg\n");
    dir.write("user/imagelist.txt", "/new/1.jpg\n");
    auto form = StartMainWindow(); // its first preview fails: the pictures are not there
    EXPECT_EQ(ListItems(form->BitmapListBox), QStringList({"/new/1.jpg"}));
    EXPECT_EQ(ProgramFileToRead("soundlist.txt"), perUser + "soundlist.txt"); // neither: the own folder
}
