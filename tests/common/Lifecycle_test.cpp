/*
 * Checks the start-up and close-down utilities and the short date format. Start-up clears the stop
 * flag and changes the seed, and close-down deletes the temporary folder without raising.
 */
#include "common/Lifecycle.h"

#include "common/FileUtils.h"
#include "common/Random.h"
#include "common/StopFlag.h"

#include <QFileInfo>

#include <gtest/gtest.h>

TEST(Lifecycle, StartUpClearsTheStopFlagAndSeedsTheGenerator)
{
    StopRequested = true;
    SetRandSeed(12345);
    StartUpUtilities();
    EXPECT_FALSE(StopRequested);
    // Setting the seed to 12345 before start-up shows the seed was changed rather than left as it
    // was.
    EXPECT_NE(RandSeed(), 12345u);
}

TEST(Lifecycle, ShortDatesUseYearMonthDay)
{
    EXPECT_EQ(ShortDateText(QDate(2024, 3, 5)), "2024-03-05");
    EXPECT_EQ(ShortDateText(QDate()), QString());
}

TEST(Lifecycle, CloseDownRemovesTheTempFolderAndNeverRaises)
{
    CloseDownUtilities(); // before any temp folder exists
    const QString file = MakeTempFileName("x", ".tmp");
    const QString folder = GetUtilityTempFolder(false);
    ASSERT_TRUE(QFileInfo::exists(file));
    CloseDownUtilities();
    EXPECT_FALSE(QFileInfo::exists(folder));
    // The noexcept operator only inspects the declaration and never actually calls
    // CloseDownUtilities.
    EXPECT_TRUE(noexcept(CloseDownUtilities()));
}
