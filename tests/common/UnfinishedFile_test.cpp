/*
 * Tests TUnfinishedFile and WriteThroughUnfinishedFile, which write output into a hidden file
 * beside the target. That file replaces the target only once it has non-empty content. Begin
 * creates the empty hidden file at once and removes leftovers of ended runs. The write refuses a
 * target that is one of the inputs or lies in a missing folder. Commit renames the file over the
 * target, keeping the old mode and group. A writer that fails or leaves nothing keeps the old
 * target, and an uncommitted file is removed when its owner goes out of scope.
 */
#include "support/FileBytes.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"
#include "support/UnfinishedFiles.h"
#include "support/trace/FileSyncTrace.h"

#include "common/UnfinishedFile.h"
#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Writes bytes, truncating the file. If opening fails, ASSERT_TRUE returns from this helper only,
// not from the calling test.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(UnfinishedFile, IsHiddenBesideTheTargetKeepsItsExtensionAndIsNewForEveryRun)
{
    TempDir dir;
    // Upper-case, ordinary and missing extensions show the name rule: a dot, the full target name,
    // '.qxpartial-', a per-run part, and then the lower-cased extension.
    for (const QString name : {"holiday.mp4", "mix.MP3", "clip.gif", "mix.lrc", "no-extension"}) {
        const QString target = dir.file(name);
        TUnfinishedFile first = TUnfinishedFile::Begin(target, {});
        TUnfinishedFile second = TUnfinishedFile::Begin(target, {});
        for (const TUnfinishedFile *file : {&first, &second}) {
            const QFileInfo info(file->Path());
            EXPECT_EQ(info.absolutePath() + '/', dir.path()) << name.toStdString();
            EXPECT_TRUE(info.fileName().startsWith("." + name + ".qxpartial-")) << info.fileName().toStdString();
            EXPECT_TRUE(info.fileName().endsWith(QFileInfo(name).suffix().isEmpty()
                                                     ? QString("")
                                                     : "." + QFileInfo(name).suffix().toLower()))
                << info.fileName().toStdString();
            // Made at once, empty, so no other file can be written under its name.
            EXPECT_EQ(FileBytesOrMissing(file->Path()), "") << name.toStdString();
            EXPECT_FALSE(file->Written()) << name.toStdString();
        }
        // Two Begin calls for one target get distinct names, so two runs never share a file.
        EXPECT_NE(first.Path(), second.Path());
    }
    // Nothing is left once the files are given up.
    EXPECT_TRUE(UnfinishedFilesIn(dir.path()).isEmpty()) << UnfinishedFilesIn(dir.path()).join(' ').toStdString();
}

TEST(UnfinishedFile, AUsersFilesWithTheOldUnfinishedNamesStayAsTheyAre)
{
    TempDir dir;
    QStringList users;
    // Files named as OldUnfinishedNames gives for 'x' belong to the user. They must survive both
    // successful and failing writes to x with each extension.
    for (const QString &name : OldUnfinishedNames("x"))
        users << dir.write(name, "the user's own " + name.toUtf8());
    for (const char *ext : {".mp4", ".mp3", ".gif", ".lrc"}) {
        const QString target = dir.file(QStringLiteral("x") + ext);
        ASSERT_TRUE(WriteThroughUnfinishedFile(target, {}, [](const QString &unfinished) {
            writeBytes(unfinished, "written");
        }));
        EXPECT_EQ(FileBytesOrMissing(target), "written");
        // And a failed write too.
        EXPECT_THROW(WriteThroughUnfinishedFile(target, {}, [](const QString &) { throw QxError("failed"); }),
                     QxError);
    }
    for (const QString &user : users)
        EXPECT_EQ(FileBytesOrMissing(user), "the user's own " + QFileInfo(user).fileName().toUtf8());
}

TEST(UnfinishedFile, AWholeFileReplacesTheTargetAndALinkThereIsReplacedNotWrittenThrough)
{
    TempDir dir;
    const QString photo = dir.write("photo.jpg", "the photo");
    const QString target = dir.file("link.gif");
    // The target is a symbolic link to another file; committing must replace the link itself and
    // leave the linked photo untouched.
    ASSERT_TRUE(QFile::link(photo, target));
    QString used;
    // other.jpg is an input that differs from the target, so it does not block the write.
    const bool written = WriteThroughUnfinishedFile(target, {dir.file("other.jpg")}, [&](const QString &unfinished) {
        used = unfinished;
        writeBytes(unfinished, "new clip");
    });
    EXPECT_TRUE(written);
    EXPECT_EQ(FileBytesOrMissing(photo), "the photo");
    EXPECT_FALSE(QFileInfo(target).isSymLink());
    EXPECT_EQ(FileBytesOrMissing(target), "new clip");
    // After the commit the unfinished name no longer exists, because that file became the target.
    EXPECT_FALSE(QFileInfo::exists(used));
}

TEST(UnfinishedFile, AReplacedFileKeepsItsPermissionsAndGroup)
{
    TempDir dir;
    struct Case {
        const char *name;
        unsigned mode;
    };
    for (const Case &c : {Case{"private.mp4", 0600}, Case{"shared.gif", 0664}, Case{"readonly.lrc", 0444}}) {
        const QString target = dir.write(c.name, "old");
        SetPermissionBits(target, c.mode);
        TUnfinishedFile file = TUnfinishedFile::Begin(target, {});
        // Never more open than the old file, even while it is written.
        EXPECT_EQ(PermissionBitsOf(file.Path()) & ~c.mode, 0u) << c.name;
        writeBytes(file.Path(), "new");
        SetPermissionBits(file.Path(), 0644); // as a writer that sets its own
        file.Commit();
        EXPECT_EQ(FileBytesOrMissing(target), "new") << c.name;
        // The old exact mode is restored, overriding the 0644 the writer set, even for read-only
        // 0444.
        EXPECT_EQ(PermissionBitsOf(target), c.mode) << c.name;
    }
    // A new file gets what the user's umask gives.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    ASSERT_TRUE(WriteThroughUnfinishedFile(dir.file("fresh.mp4"), {}, [](const QString &u) { writeBytes(u, "x"); }));
    // With a mask of 022, 0666 & ~022 gives 0644.
    EXPECT_EQ(PermissionBitsOf(dir.file("fresh.mp4")), 0666u & ~unsigned(mask));

    // The group too, where the user may give it (as root: any).
    if (::geteuid() != 0)
        GTEST_SKIP() << "the group is kept only where the user may set it; checked as root";
    const QString grouped = dir.write("grouped.mp4", "old");
    // This is a group one above the effective one; as root, chown may set any group.
    const gid_t other = ::getegid() + 1;
    ASSERT_EQ(::chown(QFile::encodeName(grouped).constData(), uid_t(-1), other), 0);
    ASSERT_TRUE(WriteThroughUnfinishedFile(grouped, {}, [](const QString &u) { writeBytes(u, "new"); }));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(grouped).constData(), &st), 0);
    EXPECT_EQ(st.st_gid, other);
}

TEST(UnfinishedFile, TheFileIsFlushedBeforeItsRenameAndTheFolderAfter)
{
    TempDir dir;
    const QString target = dir.write("out.mp4", "old");
    FileSyncTrace trace;
    ASSERT_TRUE(WriteThroughUnfinishedFile(target, {}, [](const QString &u) { writeBytes(u, "new"); }));
    // The trace's check of a durable rename from a '.qxpartial-' name onto the target must report
    // no problem.
    EXPECT_EQ(trace.DurableRename(".qxpartial-", target), "");
}

TEST(UnfinishedFile, LeftoversOfEndedRunsToTheTargetAreRemovedAndNothingElse)
{
    TempDir dir;
    const QString target = dir.write("holiday.mp4", "old");
    const pid_t ended = EndedProcessId();
    const auto put = [](const QString &path, const QByteArray &bytes) {
        writeBytes(path, bytes);
        return path;
    };
    const QString leftover = put(UnfinishedFileOf(target, ended), "killed run");
    // A name with this process's own id is removed unless this process still holds it as a live
    // unfinished file, like 'writing' below.
    const QString leftoverOfThisProcess = put(UnfinishedFileOf(target, ::getpid(), "fedcba9876543210"), "earlier");
    // A killed run whose end its parent has not noted yet.
    const pid_t unreaped = UnreapedProcessId();
    const QString leftoverOfAZombie = put(UnfinishedFileOf(target, unreaped, "00000000000000bb"), "killed, unreaped");
    // What stays: another target's leftover, a running process's file, a
    // user's files whose names only look alike, a link.
    const QString otherTarget = put(UnfinishedFileOf(dir.file("other.mp4"), ended), "another target's");
    // The parent process is still running, so its file stays.
    const QString running = put(UnfinishedFileOf(target, ::getppid()), "a run still going");
    // Each of these breaks one part of the name pattern: a token shorter than 16 hex digits,
    // upper-case hex, a non-numeric process id, no leading dot, or an extension other than the
    // target's. The last one is merely a look-alike name.
    const QString alike[] = {
        dir.write(".holiday.mp4.qxpartial-" + QString::number(ended) + "-0123.mp4", "short token"),
        dir.write(".holiday.mp4.qxpartial-" + QString::number(ended) + "-0123456789ABCDEF.mp4", "capitals"),
        dir.write(".holiday.mp4.qxpartial-x" + QString::number(ended) + "-0123456789abcdef.mp4", "not a number"),
        dir.write("holiday.mp4.qxpartial-" + QString::number(ended) + "-0123456789abcdef.mp4", "not hidden"),
        dir.write(".holiday.mp4.qxpartial-" + QString::number(ended) + "-0123456789abcdef.gif", "other extension"),
        dir.write("holiday.partial.mp4", "the old rule's name"),
    };
    // A symbolic link carrying a valid leftover name is neither removed nor followed.
    const QString linked = UnfinishedFileOf(target, ended, "00000000000000aa");
    const QString linkTarget = dir.write("precious.mp4", "precious");
    ASSERT_TRUE(QFile::link(linkTarget, linked));
    // A file this process is writing right now.
    TUnfinishedFile writing = TUnfinishedFile::Begin(target, {});
    writeBytes(writing.Path(), "being written");

    // This second Begin does the cleanup.
    TUnfinishedFile next = TUnfinishedFile::Begin(target, {});
    EXPECT_FALSE(QFileInfo::exists(leftover));
    EXPECT_FALSE(QFileInfo::exists(leftoverOfThisProcess));
    EXPECT_FALSE(QFileInfo::exists(leftoverOfAZombie));
    ::waitpid(unreaped, nullptr, 0);
    EXPECT_EQ(FileBytesOrMissing(otherTarget), "another target's");
    EXPECT_EQ(FileBytesOrMissing(running), "a run still going");
    for (const QString &path : alike)
        EXPECT_NE(FileBytesOrMissing(path), "<missing>") << path.toStdString();
    EXPECT_TRUE(QFileInfo(linked).isSymLink());
    EXPECT_EQ(FileBytesOrMissing(linkTarget), "precious");
    EXPECT_EQ(FileBytesOrMissing(writing.Path()), "being written");
    EXPECT_EQ(FileBytesOrMissing(target), "old");
}

TEST(UnfinishedFile, AnOutputThatIsAnInputIsRefusedBeforeAnythingIsWritten)
{
    TempDir dir;
    const QString input = dir.write("in.gif", "input");
    QDir().mkpath(dir.file("sub"));
    ASSERT_TRUE(QFile::link(input, dir.file("sub/link.gif")));
    // The input itself, a link to it, and a path through '..' all name the same file and must be
    // refused.
    const QString targets[] = {input, dir.file("sub/link.gif"), dir.file("sub/../in.gif")};
    for (const QString &target : targets) {
        bool called = false;
        try {
            WriteThroughUnfinishedFile(target, {input}, [&](const QString &) { called = true; });
            ADD_FAILURE() << "not refused: " << target.toStdString();
        } catch (const QxError &e) {
            // The refusal names the target as given, not the resolved input.
            EXPECT_EQ(e.message(), QStringLiteral("输出文件不能是输入文件!\r\n") + target);
        }
        EXPECT_FALSE(called) << target.toStdString();
        EXPECT_EQ(FileBytesOrMissing(input), "input");
    }
    EXPECT_TRUE(UnfinishedFilesIn(dir.path()).isEmpty());
}

TEST(UnfinishedFile, AFailureKeepsTheTargetRemovesTheUnfinishedFileAndNamesTheTarget)
{
    TempDir dir;
    const QString target = dir.write("out.lrc", "old lyrics");
    // One writer raises a QxError naming the unfinished file; the other raises an exception that
    // is not a QxError.
    const std::function<void(const QString &)> failures[] = {
        [](const QString &partial) {
            writeBytes(partial, "half");
            throw QxError(QStringLiteral("文件保存失败!\r\n") + partial + QStringLiteral("\r\nNo space left"));
        },
        [](const QString &) { throw std::runtime_error("bad_alloc"); },
    };
    for (const auto &fail : failures) {
        try {
            WriteThroughUnfinishedFile(target, {}, fail);
            ADD_FAILURE() << "no failure raised";
        } catch (const QxError &e) {
            // The QxError comes back with the unfinished path replaced by the target's, while
            // other exceptions pass through unchanged.
            EXPECT_EQ(e.message(), QStringLiteral("文件保存失败!\r\n") + target + QStringLiteral("\r\nNo space left"));
        } catch (const std::runtime_error &e) {
            EXPECT_STREQ(e.what(), "bad_alloc");
        }
        EXPECT_EQ(FileBytesOrMissing(target), "old lyrics");
        EXPECT_TRUE(UnfinishedFilesIn(dir.path()).isEmpty()) << UnfinishedFilesIn(dir.path()).join(' ').toStdString();
    }
}

TEST(UnfinishedFile, AMissingFolderIsRefusedBeforeTheWrite)
{
    TempDir dir;
    dir.write("a-file-not-a-folder", "x");
    // A missing folder and a regular file used as a folder are both refused with one message
    // before the writer runs.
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

TEST(UnfinishedFile, AWriteThatLeavesNoFileKeepsTheTargetAndLeavesNothing)
{
    TempDir dir;
    const QString target = dir.write("out.gif", "old");
    // These are four ways to end with no content. Each returns false instead of replacing the
    // target with an empty file.
    const std::function<void(const QString &)> writers[] = {
        [](const QString &) {},                                       // never opened it
        [](const QString &u) { QFile::remove(u); },                   // removed it
        [](const QString &u) { writeBytes(u, ""); },                  // opened it and wrote nothing
        [](const QString &u) { QFile::remove(u), writeBytes(u, ""); }, // put an empty file there
    };
    for (const auto &write : writers) {
        EXPECT_FALSE(WriteThroughUnfinishedFile(target, {}, write));
        EXPECT_EQ(FileBytesOrMissing(target), "old");
        EXPECT_TRUE(UnfinishedFilesIn(dir.path()).isEmpty()) << UnfinishedFilesIn(dir.path()).join(' ').toStdString();
    }
}

TEST(UnfinishedFile, AFolderInTheTargetsPlaceFailsTheRenameAndRemovesTheUnfinishedFile)
{
    TempDir dir;
    const QString target = dir.file("out.gif");
    // A non-empty folder at the target's path makes the rename fail, and that folder must survive.
    ASSERT_TRUE(QDir().mkpath(target + "/inside"));
    try {
        WriteThroughUnfinishedFile(target, {}, [](const QString &partial) { writeBytes(partial, "new"); });
        ADD_FAILURE() << "no failure raised";
    } catch (const QxError &e) {
        // The rename-failure message begins with the target path.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("文件改名失败\r\n") + target)) << e.message().toStdString();
    }
    EXPECT_TRUE(UnfinishedFilesIn(dir.path()).isEmpty());
    EXPECT_TRUE(QFileInfo(target + "/inside").isDir());
}

TEST(UnfinishedFile, AnUnfinishedFileNotCommittedGoesWithItsOwner)
{
    TempDir dir;
    const QString target = dir.write("out.mp4", "old");
    {
        TUnfinishedFile file = TUnfinishedFile::Begin(target, {});
        writeBytes(file.Path(), "half a video");
        // Moving hands the file to 'moved' and leaves 'file' inactive. When 'moved' goes out of
        // scope without Commit, the unfinished file is removed and the target is kept.
        TUnfinishedFile moved = std::move(file);
        EXPECT_FALSE(file.Active());
        EXPECT_TRUE(moved.Written());
    }
    EXPECT_EQ(FileBytesOrMissing(target), "old");
    EXPECT_TRUE(UnfinishedFilesIn(dir.path()).isEmpty());
}

} // namespace
