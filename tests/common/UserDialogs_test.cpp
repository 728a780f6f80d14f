/*
 * Drives SelectFolder and ShowMessageBox through the scripted dialog service, which hands out
 * queued answers and records each request. SelectFolder is expected to add one trailing slash only
 * when it is missing, to return an empty string when cancelled, and to pass a start folder on only
 * if it exists as a folder.
 */
#include "common/UserDialogs.h"

#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

TEST(SelectFolder, ReturnsTheChosenFolderEndingInSlash)
{
    TempDir dir;
    // The answers are used one per call, in order; the empty third answer plays a cancelled
    // dialog.
    TestDialogs().folderAnswers = {"/pics/holiday", "/pics/", ""};
    EXPECT_EQ(SelectFolder("请选择图片所在路径", dir.path()), "/pics/holiday/");
    EXPECT_EQ(SelectFolder("请选择图片所在路径", QString()), "/pics/");
    EXPECT_EQ(SelectFolder("请选择图片所在路径", QString()), QString()); // cancelled
    ASSERT_EQ(TestDialogs().folderRequests.size(), 3u);
    EXPECT_EQ(TestDialogs().folderRequests[0].first, "请选择图片所在路径");
}

TEST(SelectFolder, PreselectsOnlyAnExistingFolder)
{
    TempDir dir;
    const QString file = dir.write("f.jpg", "x");
    SelectFolder("t", dir.path());
    SelectFolder("t", dir.path() + "none");
    SelectFolder("t", file);
    const auto &requests = TestDialogs().folderRequests;
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].second, dir.path());
    EXPECT_EQ(requests[1].second, QString());
    EXPECT_EQ(requests[2].second, QString());
}

TEST(ShowMessageBox, ShowsTheTextThroughTheDialogService)
{
    EXPECT_EQ(ShowMessageBox("生成完毕!\r\n/a/b.mp4"), 1);
    EXPECT_EQ(TestDialogs().messages, QStringList({"生成完毕!\r\n/a/b.mp4"}));
}
