/*
 * Checks the file helpers under GoogleTest against real entries made in temporary folders: regular
 * files, sparse files, symbolic links, FIFOs and folders. The anonymous-namespace helpers build
 * those entries and change process state for a single test. Undeletable locks a folder with chmod
 * or the immutable flag, HomeOverride swaps HOME, and errorMessage turns a thrown QxError into its
 * message text. Each utility-temp-folder test ends with CloseDownUtilities, because that folder is
 * process-wide state and the first test expects it not to exist yet.
 */
#include "common/FileUtils.h"

#include "common/Lifecycle.h"
#include "platform/Error.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

namespace {

// Gives the path in Qt's file-name encoding, for the POSIX calls below that take char strings.
QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// On Unix QFile::link makes a symbolic link, so a missing target still gives a dangling link. The
// link path is printed if it fails.
void makeLink(const QString &target, const QString &link)
{
    ASSERT_TRUE(QFile::link(target, link)) << link.toStdString();
}

// Mode 0600 gives only the owner read and write access. The FIFO is never opened, so no test
// blocks on it.
void makeFifo(const QString &path)
{
    ASSERT_EQ(::mkfifo(native(path).constData(), 0600), 0);
}

// Uses lstat instead of QFileInfo::exists, so a dangling link or a FIFO still counts as present
// and links are not followed.
bool entryExists(const QString &path)
{
    struct stat st;
    return ::lstat(native(path).constData(), &st) == 0;
}

// Makes the entries of a folder impossible to delete for this process (a
// read-only folder, or an immutable one when running as root) and undoes it.
class Undeletable {
public:
    // A process that is not root loses write permission on the folder, so unlinking entries in it
    // fails. Root ignores permission bits, so for root the immutable inode flag is set instead.
    // active_ records whether the lock took effect, so a test can skip where neither way works.
    explicit Undeletable(const QString &folder) : folder_(native(folder))
    {
        if (::geteuid() != 0) {
            active_ = ::chmod(folder_.constData(), 0555) == 0;
            return;
        }
        active_ = setFlags(true);
    }
    // Undoes the lock only if it was applied. Non-root mode is set back to 0755 and not to
    // whatever mode the folder had before.
    ~Undeletable()
    {
        if (!active_)
            return;
        if (::geteuid() != 0)
            ::chmod(folder_.constData(), 0755);
        else
            setFlags(false);
    }
    bool active() const { return active_; }

private:
    // Reads the folder's inode flags, sets or clears only FS_IMMUTABLE_FL, and writes them back.
    // It returns false if the open or either ioctl fails, for example on a file system without
    // these flags.
    bool setFlags(bool immutable)
    {
        // O_DIRECTORY makes the open fail if the path is not a folder.
        const int fd = ::open(folder_.constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }

    QByteArray folder_;
    bool active_ = false;
};

// Points the home folder at a temporary place for one test.
class HomeOverride {
public:
    // Saves the current HOME and points it at the given folder. The destructor writes the saved
    // value back, so the change lasts only for the test's scope.
    explicit HomeOverride(const QString &home) : old_(qgetenv("HOME")) { qputenv("HOME", native(home)); }
    ~HomeOverride() { qputenv("HOME", old_); }

private:
    QByteArray old_;
};

// Runs f and returns the message of any QxError it throws, or "<no error>" when it returns
// normally. Other exception types pass through.
template <typename F>
QString errorMessage(F &&f)
{
    try {
        f();
    } catch (const QxError &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

} // namespace

// Asking with false never creates the folder and gives an empty string until a request with true
// makes it. The folder is private (mode 0700), sits under the system temp path, ends with a slash,
// and is the same on later calls. Close-down removes the folder together with the files made in
// it.
TEST(UtilityTempFolder, IsMadeOnDemandPrivatelyAndRemovedAtCloseDown)
{
    EXPECT_EQ(GetUtilityTempFolder(false), QString());
    const QString folder = GetUtilityTempFolder(true);
    ASSERT_TRUE(folder.endsWith('/'));
    EXPECT_TRUE(folder.startsWith(QDir::tempPath() + '/'));
    struct stat st;
    ASSERT_EQ(::lstat(native(folder).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(GetUtilityTempFolder(true), folder);
    EXPECT_EQ(GetUtilityTempFolder(false), folder);

    const QString file = MakeTempFileName("t", ".swf");
    CloseDownUtilities();
    EXPECT_FALSE(entryExists(file));
    EXPECT_FALSE(entryExists(folder));
    EXPECT_EQ(GetUtilityTempFolder(false), QString());
    CloseDownUtilities(); // a second close-down finds nothing to do
}

// Removes the folder behind the helper's back. The next request must notice this and create a
// usable folder rather than return the vanished path.
TEST(UtilityTempFolder, AVanishedFolderIsReplacedByANewPrivateOne)
{
    const QString first = GetUtilityTempFolder(true);
    ASSERT_TRUE(QDir(first).removeRecursively());
    const QString second = GetUtilityTempFolder(true);
    EXPECT_TRUE(QFileInfo(second).isDir());
    CloseDownUtilities();
}

// The queued call can only run if GetUtilityTempFolder processes events while it makes the folder.
// If it never ran, fromHandler would stay empty and fail the check. The handler's name must land
// in the same folder the outer call then returns, so the re-entrant request must not start a
// second folder.
TEST(UtilityTempFolder, EventsRunWhileItIsMadeMayAskForTempFiles)
{
    QString fromHandler;
    QObject context;
    QMetaObject::invokeMethod(&context, [&] { fromHandler = MakeTempFileName("h", ".tmp"); },
                              Qt::QueuedConnection);
    const QString folder = GetUtilityTempFolder(true);
    EXPECT_TRUE(fromHandler.startsWith(folder)) << fromHandler.toStdString();
    CloseDownUtilities();
}

TEST(MakeTempFileName, CreatesUniqueNamesExclusively)
{
    const QString folder = GetUtilityTempFolder(true);
    // Expected name: folder, the fixed prefix and the caller's tag, a 14-digit time stamp (group
    // 1), the process id, a counter (group 2), and the extension.
    const QRegularExpression pattern(
        "^" + QRegularExpression::escape(folder) + "qxsoft_temp_GetMultiMediaInfo(\\d{14})_"
        + QString::number(QCoreApplication::applicationPid()) + "_(\\d+)\\.swf$");
    const QString first = MakeTempFileName("GetMultiMediaInfo", ".swf");
    const QString second = MakeTempFileName("GetMultiMediaInfo", ".swf");
    const auto m1 = pattern.match(first);
    const auto m2 = pattern.match(second);
    ASSERT_TRUE(m1.hasMatch()) << first.toStdString();
    ASSERT_TRUE(m2.hasMatch()) << second.toStdString();
    // The counter starts at 0.
    EXPECT_EQ(m1.captured(2), "0");
    // Within one second the names differ only in the counter.
    EXPECT_EQ(m2.captured(2), m1.captured(1) == m2.captured(1) ? "1" : "0");
    // Each name is backed by a file the call created itself: regular, empty and owner-only. That
    // is what reserves the name against another caller.
    EXPECT_NE(first, second);
    for (const QString &name : {first, second}) {
        struct stat st;
        ASSERT_EQ(::lstat(native(name).constData(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_size, 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    CloseDownUtilities();
}

// Kinds are 0 for nothing, 1 for a file and 2 for a folder. Surrounding blanks and a trailing
// slash are ignored, and links are followed. So dlink gives 2 and the dangling link gives 0, while
// a FIFO counts as a file.
TEST(GetPathKind, TellsNothingFileAndFolder)
{
    TempDir dir;
    const QString file = dir.write("f.txt", "abc");
    QDir().mkdir(dir.path() + "d");
    makeLink(dir.path() + "d", dir.path() + "dlink");
    makeLink(dir.path() + "none", dir.path() + "dangling");
    makeFifo(dir.path() + "fifo");
    struct Case {
        QString path;
        int kind;
    };
    const Case cases[] = {
        {file, 1}, {" " + file + "\t", 1}, {dir.path() + "d", 2}, {dir.path() + "d/", 2},
        {dir.path() + "dlink", 2}, {dir.path() + "dangling", 0}, {dir.path() + "none", 0},
        {dir.path() + "fifo", 1}, {QString(), 0}, {QStringLiteral("  "), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetPathKind(c.path), c.kind) << c.path.toStdString();
}

TEST(GetFileSize64, GivesSizeOrMinusOne)
{
    TempDir dir;
    const QString file = dir.write("f.bin", QByteArray(1234, 'x'));
    const QString big = dir.file("big.bin");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Extending the file writes no data, so 5 << 30 = 5368709120 bytes takes almost no disk
        // space but overflows a 32-bit size.
        ASSERT_TRUE(f.resize(5LL << 30)); // sparse: sizes beyond 32 bits
    }
    EXPECT_EQ(GetFileSize64(file), 1234);
    EXPECT_EQ(GetFileSize64(big), 5LL << 30);
    // An empty file gives 0. Only a missing entry or an empty path gives -1.
    EXPECT_EQ(GetFileSize64(dir.write("empty", "")), 0);
    EXPECT_EQ(GetFileSize64(dir.path() + "none"), -1);
    EXPECT_EQ(GetFileSize64(QString()), -1);
}

// A zero-length regular file counts as absent and is deleted on the spot, while a file with
// content answers true even with blanks around its path. FIFOs, devices, folders, missing entries
// and blank paths answer false and are left in place.
TEST(CheckFileExists, DeletesEmptyRegularFilesOnly)
{
    TempDir dir;
    const QString empty = dir.write("empty.jpg", "");
    const QString full = dir.write("full.jpg", "x");
    const QString fifo = dir.file("fifo.jpg");
    makeFifo(fifo);
    QDir().mkdir(dir.path() + "folder");

    EXPECT_FALSE(CheckFileExists(empty));
    EXPECT_FALSE(entryExists(empty));
    EXPECT_TRUE(CheckFileExists(full));
    EXPECT_TRUE(CheckFileExists("  " + full + " "));
    // A FIFO or a device is never taken for a file, read or deleted.
    EXPECT_FALSE(CheckFileExists(fifo));
    EXPECT_TRUE(entryExists(fifo));
    EXPECT_FALSE(CheckFileExists(QStringLiteral("/dev/null")));
    EXPECT_TRUE(entryExists(QStringLiteral("/dev/null")));
    EXPECT_FALSE(CheckFileExists(dir.path() + "folder"));
    EXPECT_FALSE(CheckFileExists(dir.path() + "none"));
    EXPECT_FALSE(CheckFileExists(QStringLiteral(" ")));
}

// When that deletion fails, the call throws. The message is a fixed text, CRLF, then the path
// exactly as passed.
TEST(CheckFileExists, RaisesWhenAnEmptyFileCannotBeDeleted)
{
    TempDir dir;
    const QString empty = dir.write("locked/empty.jpg", "");
    Undeletable lock(dir.path() + "locked");
    if (!lock.active())
        GTEST_SKIP() << "cannot make a folder undeletable here";
    EXPECT_EQ(errorMessage([&] { CheckFileExists(empty); }), "文件删除失败\r\n" + empty);
}

// Creates the whole missing chain a/b/c after trimming the blanks. It answers true again once the
// folder exists, and false for a path that is a file or empty.
TEST(CheckFolderExists, CreatesMissingFolders)
{
    TempDir dir;
    const QString nested = dir.path() + "a/b/c";
    EXPECT_TRUE(CheckFolderExists(" " + nested + " "));
    EXPECT_TRUE(QFileInfo(nested).isDir());
    EXPECT_TRUE(CheckFolderExists(nested));
    const QString file = dir.write("file", "x");
    EXPECT_FALSE(CheckFolderExists(file));
    EXPECT_FALSE(CheckFolderExists(QString()));
}

// Success means nothing is left at the path, so a missing entry or an empty path answer true. A
// folder is not a file, so it answers true and is left alone. A link is removed as an entry and
// its target stays.
TEST(DeleteFileChecked, DeletesFilesAndLinksNotTheirTargets)
{
    TempDir dir;
    const QString file = dir.write("a.txt", "x");
    const QString target = dir.write("target.txt", "x");
    const QString link = dir.file("link.txt");
    makeLink(target, link);
    QDir().mkdir(dir.path() + "folder");

    EXPECT_TRUE(DeleteFileChecked(" " + file + " ", true));
    EXPECT_FALSE(entryExists(file));
    EXPECT_TRUE(DeleteFileChecked(link, true));
    EXPECT_FALSE(entryExists(link));
    EXPECT_TRUE(entryExists(target));
    EXPECT_TRUE(DeleteFileChecked(dir.path() + "none", true));
    EXPECT_TRUE(DeleteFileChecked(QString(), true));
    EXPECT_TRUE(DeleteFileChecked(dir.path() + "folder", true)); // no file there
    EXPECT_TRUE(QFileInfo(dir.path() + "folder").isDir());
}

// The second argument picks the report for a failed delete: false returns false, and true throws a
// QxError whose message has the same form as the one CheckFileExists uses.
TEST(DeleteFileChecked, ReportsFailureAsAskedFor)
{
    TempDir dir;
    const QString file = dir.write("locked/a.txt", "x");
    Undeletable lock(dir.path() + "locked");
    if (!lock.active())
        GTEST_SKIP() << "cannot make a folder undeletable here";
    EXPECT_FALSE(DeleteFileChecked(file, false));
    EXPECT_EQ(errorMessage([&] { DeleteFileChecked(file, true); }), "文件删除失败\r\n" + file);
    EXPECT_TRUE(entryExists(file));
}

// The tree holds three links: one to a folder outside, one to a file outside, and one looping back
// to the root. Hidden files, the FIFO and each link must go as plain entries without being
// followed, so nothing in outside is touched and the loop cannot recurse forever.
TEST(DeleteFolder, DeletesTheTreeWithoutFollowingLinks)
{
    TempDir dir;
    TempDir outside;
    const QString keptFile = outside.write("kept.txt", "x");
    outside.write("sub/kept.txt", "x");
    const QString root = dir.path() + "root";
    dir.write("root/a.txt", "x");
    dir.write("root/sub/deeper/b.txt", "x");
    dir.write("root/sub/.hidden", "x");
    makeLink(outside.path(), root + "/sub/out");
    makeLink(keptFile, root + "/file-link");
    makeLink(root, root + "/sub/loop");
    makeFifo(root + "/fifo");

    EXPECT_TRUE(DeleteFolder(" " + root + "/ ", true));
    EXPECT_FALSE(entryExists(root));
    EXPECT_TRUE(QFileInfo::exists(keptFile));
    EXPECT_TRUE(QFileInfo::exists(outside.path() + "sub/kept.txt"));
}

// The link at the path itself is unlinked; the folder it points to and its content survive.
TEST(DeleteFolder, ALinkAtThePathIsRemovedNotItsTarget)
{
    TempDir dir;
    const QString kept = dir.write("real/kept.txt", "x");
    const QString link = dir.path() + "alias";
    makeLink(dir.path() + "real", link);
    EXPECT_TRUE(DeleteFolder(link, true));
    EXPECT_FALSE(entryExists(link));
    EXPECT_TRUE(QFileInfo::exists(kept));
}

// Answers true when there is no folder to remove, and a regular file at the path is not deleted.
TEST(DeleteFolder, NothingThereOrAFileAnswersTrueUntouched)
{
    TempDir dir;
    const QString file = dir.write("file", "x");
    EXPECT_TRUE(DeleteFolder(dir.path() + "none", true));
    EXPECT_TRUE(DeleteFolder(file, true));
    EXPECT_TRUE(entryExists(file));
}

// Each refused path must fail both ways without deleting anything. The message names the path with
// a trailing slash added, and the empty and blank paths give nothing after the CRLF.
TEST(DeleteFolder, RefusesAnEmptyPathTheRootAndTheHomeFolderAndSaysSo)
{
    TempDir dir;
    const QString sentinel = dir.write("work/sentinel", "x");
    const QString home = dir.path() + "home";
    const QString kept = dir.write("home/kept.txt", "x");
    // "/" is reached through a link: were the refusal lost, only the link
    // would go, never the root itself.
    const QString rootLink = dir.path() + "root-link";
    makeLink(QStringLiteral("/"), rootLink);
    HomeOverride override(home);
    const QString previous = QDir::currentPath();
    // Working inside work means a blank path taken as the current folder would hit that folder,
    // and sentinel checks that it survives.
    ASSERT_TRUE(QDir::setCurrent(dir.path() + "work"));
    const struct {
        QString path;
        QString named; // the path as the message gives it
    } cases[] = {
        {QString(), QString()},
        {QStringLiteral(" \t"), QString()},
        {rootLink, rootLink + "/"},
        {home, home + "/"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // The same path is tried first with false, which returns false, and then with true, which
        // throws.
        EXPECT_FALSE(DeleteFolder(c.path, false));
        EXPECT_EQ(errorMessage([&] { DeleteFolder(c.path, true); }), "路径删除失败!\r\n" + c.named);
    }
    QDir::setCurrent(previous);
    EXPECT_TRUE(entryExists(sentinel));
    EXPECT_TRUE(entryExists(rootLink));
    EXPECT_TRUE(QFileInfo::exists(kept));
}

TEST(DeleteFolder, RefusesTheHomeFolder)
{
    TempDir dir;
    const QString home = dir.path() + "home";
    const QString kept = dir.write("home/kept.txt", "x");
    makeLink(home, dir.path() + "home-link");
    HomeOverride override(home);
    EXPECT_FALSE(DeleteFolder(home, false));
    EXPECT_FALSE(DeleteFolder(dir.path() + "home-link", false));
    // The message keeps the caller's trailing slash and does not add a second one.
    EXPECT_EQ(errorMessage([&] { DeleteFolder(home + "/", true); }), "路径删除失败!\r\n" + home + "/");
    // A folder holding the home folder would take it along.
    EXPECT_FALSE(DeleteFolder(dir.path(), false));
    // Here home + "/.." is the temp folder itself, an ancestor of home, and is refused like the
    // plain path.
    EXPECT_FALSE(DeleteFolder(home + "/..", false));
    EXPECT_TRUE(QFileInfo::exists(kept));
}

TEST(DeleteFolder, ProtectedFolders)
{
    TempDir dir;
    const QString home = dir.path() + "home";
    QDir().mkdir(home);
    QDir().mkdir(dir.path() + "other");
    QDir().mkdir(dir.path() + "ho");
    makeLink(QStringLiteral("/"), dir.path() + "root-link");
    HomeOverride override(home);
    struct Case {
        QString path;
        bool isProtected;
    };
    // Root is matched in every spelling: doubled slash, blanks, "/.", enough ".." steps to reach
    // it, and a link to it. Home and each of its ancestors are protected too. "ho" is a text
    // prefix of "home" but not a path ancestor, so it is not protected, and a missing folder is
    // not either. Empty and blank paths count as protected.
    const Case cases[] = {
        {"/", true}, {"//", true}, {" / ", true}, {"/.", true}, {dir.path() + "../../../../../..", true},
        {dir.path() + "root-link", true}, {home, true}, {home + "/", true}, {dir.path() + "home/../home", true},
        {dir.path(), true}, {home + "/..", true}, {dir.path() + "ho", false},
        {dir.path() + "other", false}, {dir.path() + "none", false}, {QString(), true}, {" ", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsProtectedFolder(c.path), c.isProtected) << c.path.toStdString();
}

// Deletion stops at the locked subfolder, so the tree survives in part. That counts as failure,
// with the folder named with a trailing slash.
TEST(DeleteFolder, ReportsAFolderThatStaysAsAskedFor)
{
    TempDir dir;
    dir.write("stays/locked/a.txt", "x");
    const QString folder = dir.path() + "stays";
    Undeletable lock(folder + "/locked");
    if (!lock.active())
        GTEST_SKIP() << "cannot make a folder undeletable here";
    EXPECT_FALSE(DeleteFolder(folder, false));
    EXPECT_EQ(errorMessage([&] { DeleteFolder(folder, true); }), "路径删除失败!\r\n" + folder + "/");
    EXPECT_TRUE(QFileInfo::exists(folder + "/locked/a.txt"));
}

// Kind 1 is the last write time, shown in two-second steps rounded down: 05:06:07.900 becomes
// 05:06:06. Kind 0 is the creation time. A missing entry or a folder gives an empty string.
TEST(GetFileTimeText, LastWriteTimeInStepsOfTwoSeconds)
{
    TempDir dir;
    const QString file = dir.write("a.jpg", "x");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const QDateTime written(QDate(2021, 3, 4), QTime(5, 6, 7, 900));
        ASSERT_TRUE(f.setFileTime(written, QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(GetFileTimeText(file, 1, FileTimeTextFormat), "2021-03-04 05:06:06");
    EXPECT_EQ(GetFileTimeText(file, 1, "yyyyMMdd"), "20210304");
    EXPECT_FALSE(GetFileTimeText(file, 0, FileTimeTextFormat).isEmpty());
    EXPECT_EQ(GetFileTimeText(dir.path() + "none", 1, FileTimeTextFormat), QString());
    EXPECT_EQ(GetFileTimeText(dir.path(), 1, FileTimeTextFormat), QString());
}

TEST(GetFileTimeText, CreationTimeFallsBackToLastWriteTime)
{
    const QDateTime created(QDate(2020, 1, 2), QTime(3, 4, 5));
    const QDateTime written(QDate(2022, 6, 7), QTime(8, 9, 11));
    const QString format = FileTimeTextFormat;
    // With kind 0 the creation time is used, and 03:04:05 rounds down to 03:04:04.
    EXPECT_EQ(FileTimeText(created, written, 0, format), "2020-01-02 03:04:04");
    EXPECT_EQ(FileTimeText(created, written, 1, format), "2022-06-07 08:09:10");
    // An invalid creation time falls back to the write time, and if both are invalid the result is
    // empty.
    EXPECT_EQ(FileTimeText(QDateTime(), written, 0, format), "2022-06-07 08:09:10");
    EXPECT_EQ(FileTimeText(QDateTime(), QDateTime(), 0, format), QString());
    // Years the DOS form cannot hold keep their own date.
    EXPECT_EQ(FileTimeText(QDateTime(QDate(1970, 1, 1), QTime(0, 0, 1)), written, 0, format),
              "1970-01-01 00:00:00");
}

TEST(GetFileTimeText, ShowsLocalTime)
{
    const QByteArray oldTz = qgetenv("TZ");
    // "CST-8" is a POSIX zone eight hours east of UTC. tzset makes the C library reread TZ.
    qputenv("TZ", "CST-8");
    ::tzset();
    const QDateTime utc(QDate(2021, 3, 4), QTime(23, 30, 3), Qt::UTC);
    // The text is taken before TZ is restored, so a failed check cannot leave the zone changed.
    // Worked value: 23:30:03 UTC plus 8 hours is 07:30:03 on the next day, and rounding gives
    // 07:30:02.
    const QString text = FileTimeText(utc, utc, 1, FileTimeTextFormat);
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    ::tzset();
    EXPECT_EQ(text, "2021-03-05 07:30:02");
}
