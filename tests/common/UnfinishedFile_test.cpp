#include "support/FileBytes.h"
#include "support/TempDir.h"

#include "common/UnfinishedFile.h"
#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

namespace {

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(UnfinishedFile, TheNameKeepsTheExtensionLast)
{
    EXPECT_EQ(UnfinishedFileName("/a/x.gif"), "/a/x.partial.gif");
    EXPECT_EQ(UnfinishedFileName("/a/x.mp4", ".lrc"), "/a/x.partial.lrc");
}

TEST(UnfinishedFile, AWholeFileReplacesTheTargetAndALinkThereIsReplacedNotWrittenThrough)
{
    TempDir dir;
    const QString photo = dir.write("photo.jpg", "the photo");
    const QString target = dir.file("link.gif");
    ASSERT_TRUE(QFile::link(photo, target));
    const bool written = WriteThroughUnfinishedFile(target, {dir.file("other.jpg")}, [&](const QString &unfinished) {
        EXPECT_EQ(unfinished, dir.file("link.partial.gif"));
        EXPECT_FALSE(QFileInfo::exists(unfinished)); // cleared before the write
        writeBytes(unfinished, "new clip");
    });
    EXPECT_TRUE(written);
    EXPECT_EQ(FileBytesOrMissing(photo), "the photo");
    EXPECT_FALSE(QFileInfo(target).isSymLink());
    EXPECT_EQ(FileBytesOrMissing(target), "new clip");
    EXPECT_FALSE(QFileInfo::exists(dir.file("link.partial.gif")));
}

TEST(UnfinishedFile, AnOutputThatIsAnInputIsRefusedBeforeAnythingIsWritten)
{
    TempDir dir;
    const QString input = dir.write("in.gif", "input");
    const QString partialInput = dir.write("out.partial.mp4", "an input under the unfinished name");
    QDir().mkpath(dir.file("sub"));
    ASSERT_TRUE(QFile::link(input, dir.file("sub/link.gif")));
    const QString targets[] = {input, dir.file("sub/link.gif"), dir.file("sub/../in.gif"), dir.file("out.mp4")};
    for (const QString &target : targets) {
        bool called = false;
        try {
            WriteThroughUnfinishedFile(target, {input, partialInput}, [&](const QString &) { called = true; });
            ADD_FAILURE() << "not refused: " << target.toStdString();
        } catch (const QxError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("输出文件不能是输入文件!\r\n") + target);
        }
        EXPECT_FALSE(called) << target.toStdString();
        EXPECT_EQ(FileBytesOrMissing(input), "input");
        EXPECT_EQ(FileBytesOrMissing(partialInput), "an input under the unfinished name");
    }
}

TEST(UnfinishedFile, AFailureKeepsTheTargetRemovesTheUnfinishedFileAndNamesTheTarget)
{
    TempDir dir;
    const QString target = dir.write("out.lrc", "old lyrics");
    const QString unfinished = UnfinishedFileName(target);
    const std::function<void(const QString &)> failures[] = {
        [](const QString &partial) {
            QFile f(partial);
            f.open(QIODevice::WriteOnly);
            f.write("half");
            throw QxError(QStringLiteral("文件保存失败!\r\n") + partial + QStringLiteral("\r\nNo space left"));
        },
        [](const QString &) { throw std::runtime_error("bad_alloc"); },
    };
    for (const auto &fail : failures) {
        try {
            WriteThroughUnfinishedFile(target, {}, fail);
            ADD_FAILURE() << "no failure raised";
        } catch (const QxError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("文件保存失败!\r\n") + target + QStringLiteral("\r\nNo space left"));
        } catch (const std::runtime_error &e) {
            EXPECT_STREQ(e.what(), "bad_alloc");
        }
        EXPECT_EQ(FileBytesOrMissing(target), "old lyrics");
        EXPECT_FALSE(QFileInfo::exists(unfinished));
    }
}

TEST(UnfinishedFile, AMissingFolderIsRefusedBeforeTheWrite)
{
    TempDir dir;
    dir.write("a-file-not-a-folder", "x");
    for (const QString &target : {dir.file("missing/out.gif"), dir.file("a-file-not-a-folder/out.gif")}) {
        bool called = false;
        try {
            WriteThroughUnfinishedFile(target, {}, [&](const QString &) { called = true; });
            ADD_FAILURE() << "not refused: " << target.toStdString();
        } catch (const QxError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("输出目录不存在!\r\n") + target);
        }
        EXPECT_FALSE(called) << target.toStdString();
    }
}

TEST(UnfinishedFile, AWriteThatLeavesNoFileKeepsTheTarget)
{
    TempDir dir;
    const QString target = dir.write("out.gif", "old");
    EXPECT_FALSE(WriteThroughUnfinishedFile(target, {}, [](const QString &) {}));
    EXPECT_EQ(FileBytesOrMissing(target), "old");
}

TEST(UnfinishedFile, AFolderInTheTargetsPlaceFailsTheRenameAndRemovesTheUnfinishedFile)
{
    TempDir dir;
    const QString target = dir.file("out.gif");
    ASSERT_TRUE(QDir().mkpath(target + "/inside"));
    try {
        WriteThroughUnfinishedFile(target, {}, [](const QString &partial) { writeBytes(partial, "new"); });
        ADD_FAILURE() << "no failure raised";
    } catch (const QxError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("文件改名失败\r\n") + target);
    }
    EXPECT_FALSE(QFileInfo::exists(UnfinishedFileName(target)));
    EXPECT_TRUE(QFileInfo(target).isDir());
}

} // namespace
