/*
 * Checks the named lock that lets only one copy of a program run. A second lock of the same name
 * in the same folder is refused while the first exists, and it is granted again once the first is
 * destroyed. A lock of another name does not block it. A folder that cannot be used fails without
 * being reported as held elsewhere. LockPath adds the user id to the name in the shared temporary
 * folder and leaves it bare elsewhere.
 */
#include "app/SingleInstance.h"

#include "support/TempDir.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

TEST(SingleInstanceLock, OnlyOneHolderUntilItEnds)
{
    TempDir dir;
    // The lock is held through a unique_ptr so the test can end it with reset() while the other
    // locks are still in scope.
    auto first = std::make_unique<SingleInstanceLock>("qxsoft_picreel_1", dir.path());
    ASSERT_TRUE(first->acquired());
    EXPECT_FALSE(first->heldElsewhere());

    {
        SingleInstanceLock second("qxsoft_picreel_1", dir.path());
        EXPECT_FALSE(second.acquired());
        EXPECT_TRUE(second.heldElsewhere());
    }
    // A refused attempt leaves the holder's lock and id in place.
    QFile file(first->path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The holder's process id is stored in the file as text, and the refused attempt must leave it
    // unchanged.
    EXPECT_EQ(file.readAll().trimmed().toLongLong(), static_cast<qint64>(::getpid()));
    file.close();
    SingleInstanceLock stillRefused("qxsoft_picreel_1", dir.path());
    EXPECT_TRUE(stillRefused.heldElsewhere());

    // Destroying the holder has to release the lock, or the next attempt would still be refused.
    first.reset();
    SingleInstanceLock afterEnd("qxsoft_picreel_1", dir.path());
    EXPECT_TRUE(afterEnd.acquired());
}

TEST(SingleInstanceLock, OtherNamesDoNotBlock)
{
    TempDir dir;
    SingleInstanceLock a("qxsoft_picreel_1", dir.path());
    SingleInstanceLock b("another_program", dir.path());
    EXPECT_TRUE(a.acquired());
    EXPECT_TRUE(b.acquired());
}

TEST(SingleInstanceLock, AnUnusableFolderIsNotTakenForAnotherCopy)
{
    TempDir dir;
    SingleInstanceLock lock("qxsoft_picreel_1", dir.file("missing/folder"));
    EXPECT_FALSE(lock.acquired());
    EXPECT_FALSE(lock.heldElsewhere());
}

TEST(SingleInstanceLock, SharedTempFolderGetsAPerUserName)
{
    const QString shared = SingleInstanceLock::LockPath("qxsoft_picreel_1", QDir::tempPath());
    EXPECT_TRUE(shared.endsWith(QStringLiteral("qxsoft_picreel_1-%1").arg(::getuid()))) << shared.toStdString();
    TempDir dir;
    EXPECT_EQ(SingleInstanceLock::LockPath("qxsoft_picreel_1", dir.path()),
              QFileInfo(dir.file("qxsoft_picreel_1")).absoluteFilePath());
}
