/*
 * Tests the save helpers. ReplaceFileWith puts a finished file at a target path whether or not a
 * file is already there, and returns false when a folder holds the target's place, leaving the
 * folder and the finished file both intact. WriteFileAtomically is checked through FileSyncTrace
 * for the order of its syncs around the rename.
 */
#include "support/FileBytes.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"
#include "support/trace/FileSyncTrace.h"

#include "platform/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

TEST(ReplaceFileWith, PutsTheNewFileInPlaceOfTheOldOne)
{
    TempDir dir;
    const QString target = dir.write("out.mp3", "old");
    const QString finished = dir.write("out.partial.mp3", "new");
    ASSERT_TRUE(ReplaceFileWith(target, finished));
    EXPECT_EQ(FileBytesOrMissing(target), "new");
    EXPECT_FALSE(QFile::exists(finished));

    // Also where there was nothing yet.
    const QString fresh = dir.file("fresh.mp3");
    ASSERT_TRUE(ReplaceFileWith(fresh, dir.write("fresh.partial.mp3", "first")));
    EXPECT_EQ(FileBytesOrMissing(fresh), "first");
}

TEST(ReplaceFileWith, AFolderInTheTargetsPlaceKeepsBoth)
{
    TempDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.file("out.gif/inside")));
    const QString finished = dir.write("out.partial.gif", "new");
    // A false return must leave both sides alone: the finished file keeps its bytes, and the
    // folder keeps its contents.
    EXPECT_FALSE(ReplaceFileWith(dir.file("out.gif"), finished));
    EXPECT_EQ(FileBytesOrMissing(finished), "new");
    EXPECT_TRUE(QFileInfo(dir.file("out.gif/inside")).isDir());
}

TEST(WriteFileAtomically, FlushesTheFileBeforeItsRenameAndTheFolderAfter)
{
    TempDir dir;
    const QString target = dir.write("settings.ini", "old");
    FileSyncTrace trace;
    WriteFileAtomically(target, QByteArray("new"));
    EXPECT_EQ(FileBytesOrMissing(target), "new");
    // The temporary file is expected to be named with the prefix settings.ini.; an empty result
    // means the trace found nothing to report about the syncs around its rename.
    EXPECT_EQ(trace.DurableRename("settings.ini.", target), "");
}

} // namespace
