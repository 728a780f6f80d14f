/*
 * Tests MatchesMaskList, which matches a file name against a list of extension masks, and
 * SearchFiles, which fills a list with the full paths of matching regular files below a folder.
 * The tests cover mask separators and quoting, file and folder names that are skipped, result
 * order, the spelling of the start path, symbolic links and fifos. The last tests use the global
 * StopRequested flag, which StopGuard resets when a test ends.
 */
#include "common/FileSearch.h"

#include "common/StopFlag.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

namespace {

const QString pictureMasks = QStringLiteral("*.bmp;*.jpg;*.jpeg;*.png;*.gif");

void makeLink(const QString &target, const QString &link)
{
    ASSERT_TRUE(QFile::link(target, link)) << link.toStdString();
}

// Strips the root from each path. TempDir paths end in a separator, so the results read like
// "sub/a.jpg".
QStringList relative(const QStringList &paths, const QString &root)
{
    QStringList result;
    for (const QString &p : paths) {
        EXPECT_TRUE(p.startsWith(root)) << p.toStdString();
        result << p.mid(root.size());
    }
    return result;
}

class StopGuard {
public:
    // Resets the global flag even when an assertion ends the test early, so later searches are not
    // stopped.
    ~StopGuard() { StopRequested = false; }
};

} // namespace

TEST(MatchesMaskList, ComparesWholeItemsByExtension)
{
    struct Case {
        const char *name, *masks;
        bool matches;
    };
    // Items may be separated by ';', ',', blanks, tabs, line breaks or the full-width comma and
    // semicolon. A quoted item is taken whole. "*.*" and "*" inside a list match names without an
    // extension, but "*" alone matches nothing. Only the last path component is checked.
    const Case cases[] = {
        {"photo.JPG", "*.bmp;*.jpg", true},
        {"photo.jpeg", "*.bmp;*.jpg", false},
        {"a.jpg", "*.GIF， *.JPG", true},       // full-width comma and blank
        {"a.jpg", "*.gif；*.jpg", true},        // full-width semicolon
        {"a.png", "*.gif,\t*.png\r\n", true},
        {"a.png", "\"*.png\"", true},           // a quoted item is taken whole
        {"a b.png", "\"*.b png\"", false},
        {"a.jpg", "a*.jpg", false},             // items are compared whole
        {"a.jpg", "*.*", true},
        {"readme", "*.*", true},
        {"readme", "*.jpg;*", true},
        {"readme", "*.jpg", false},
        {"a.jpg", "*", false},
        {"a.jpg", "", false},
        {"a.jpg", ";;,", false},
        {"/x/dir.jpg/readme", "*.jpg", false},
        {"a.JPÄG", "*.jpäg", false},           // only ASCII letters fold
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.masks);
        EXPECT_EQ(MatchesMaskList(QString::fromUtf8(c.name), QString::fromUtf8(c.masks)), c.matches);
    }
}

TEST(SearchFiles, ListsMatchingFilesDepthFirstInNameOrder)
{
    TempDir dir;
    for (const char *name : {"b.jpg", "a.PNG", "c.txt", "sub/z.gif", "sub/deeper/y.bmp", "sub/a.jpg",
                             "a0/x.jpg", "readme", "Thumbs.DB", "DESKTOP.INI", "vssver.scc",
                             "~$draft.jpg", "~x.jpg", " .jpg"})
        dir.write(QString::fromUtf8(name), "x");
    // The stale entry shows that the list is cleared before the search fills it.
    QStringList list = {"stale"};
    SearchFiles(dir.path(), list, pictureMasks);
    // Thumbs.DB, DESKTOP.INI, vssver.scc and the "~$" name are skipped, while "~x.jpg" and " .jpg"
    // are kept. Files and folders are visited together in byte order, so "a0/" comes between
    // "a.PNG" and "b.jpg".
    EXPECT_EQ(relative(list, dir.path()),
              QStringList({" .jpg", "a.PNG", "a0/x.jpg", "b.jpg", "sub/a.jpg", "sub/deeper/y.bmp",
                           "sub/z.gif", "~x.jpg"}));
}

TEST(SearchFiles, FolderWithoutTrailingSlashOrWithBlanksGivesFullPaths)
{
    TempDir dir;
    dir.write("p/a.jpg", "x");
    QStringList list;
    const QString folder = dir.path() + "p";
    // Blanks around the folder are trimmed and a separator is added before each file name.
    SearchFiles("  " + folder + " ", list, pictureMasks);
    EXPECT_EQ(list, QStringList({folder + "/a.jpg"}));
}

TEST(SearchFiles, LeadingSeparatorIsKept)
{
    TempDir dir;
    dir.write("a.jpg", "x");
    QStringList list;
    SearchFiles("/" + dir.path(), list, pictureMasks); // "//tmp/..." names the same folder
    EXPECT_EQ(list, QStringList({"/" + dir.path() + "a.jpg"}));
}

TEST(SearchFiles, SkipsSystemFoldersInAnyLetterCase)
{
    TempDir dir;
    for (const char *name : {"$Recycle.Bin/a.jpg", "$RECYCLE.BIN/sub/b.jpg", "x$recycle.binY/c.jpg",
                             "system volume INFORMATION/d.jpg", "ok/e.jpg"})
        dir.write(QString::fromUtf8(name), "x");
    QStringList list;
    SearchFiles(dir.path(), list, "*.*");
    // Even "x$recycle.binY", which only contains one of the skipped names, is left out.
    EXPECT_EQ(relative(list, dir.path()), QStringList({"ok/e.jpg"}));
}

TEST(SearchFiles, DoesNotFollowLinksIntoFoldersAndEndsOnLinkLoops)
{
    TempDir dir;
    TempDir outside;
    dir.write("root/a.jpg", "x");
    dir.write("root/sub/b.jpg", "x");
    outside.write("o.jpg", "x");
    const QString root = dir.path() + "root/";
    makeLink(root, root + "sub/loop");          // back to the root: a loop
    makeLink(outside.path(), root + "outside"); // out of the tree
    makeLink(root + "a.jpg", root + "c.jpg");   // a link to a file is a file
    makeLink(root + "missing.jpg", root + "dangling.jpg");
    QStringList list;
    SearchFiles(root, list, pictureMasks);
    // The dangling link matches the masks but is not listed, the link to a file is listed, and the
    // links to folders are not entered.
    EXPECT_EQ(relative(list, root), QStringList({"a.jpg", "c.jpg", "sub/b.jpg"}));
}

TEST(SearchFiles, SearchesAStartFolderThatIsALink)
{
    TempDir dir;
    dir.write("real/a.jpg", "x");
    makeLink(dir.path() + "real", dir.path() + "alias");
    QStringList list;
    SearchFiles(dir.path() + "alias", list, pictureMasks);
    // The paths keep the link's name as given, not the folder it points to.
    EXPECT_EQ(list, QStringList({dir.path() + "alias/a.jpg"}));
}

TEST(SearchFiles, ListsRegularFilesOnly)
{
    TempDir dir;
    dir.write("a.jpg", "x");
    // The fifo matches the masks but is not a regular file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.path() + "fifo.jpg").constData(), 0600), 0);
    QStringList list;
    SearchFiles(dir.path(), list, pictureMasks);
    EXPECT_EQ(relative(list, dir.path()), QStringList({"a.jpg"}));
}

TEST(SearchFiles, MissingFolderOrFileGivesAnEmptyList)
{
    TempDir dir;
    const QString file = dir.write("a.jpg", "x");
    // A missing folder, a file, an empty string and blanks only all give an empty list.
    for (const QString &folder : {dir.path() + "none", file, QString(), QStringLiteral("  ")}) {
        QStringList list = {"stale"};
        SearchFiles(folder, list, pictureMasks);
        EXPECT_TRUE(list.isEmpty()) << folder.toStdString();
    }
}

TEST(SearchFiles, StopRequestedBeforeTheSearchListsNothing)
{
    StopGuard guard;
    TempDir dir;
    dir.write("a.jpg", "x");
    // The flag is already set when the search starts.
    StopRequested = true;
    QStringList list = {"stale"};
    SearchFiles(dir.path(), list, pictureMasks);
    EXPECT_TRUE(list.isEmpty());
}

TEST(SearchFiles, StopDuringTheSearchKeepsWhatWasFound)
{
    StopGuard guard;
    TempDir dir;
    for (int i = 0; i < 5; ++i)
        dir.write(QStringLiteral("%1.jpg").arg(i), "x");
    // A stop command runs among the events the search lets through once per
    // entry: here it comes as soon as two files are listed.
    QStringList list;
    QObject receiver;
    // Re-queues itself until two paths are listed, then sets the stop flag, so the stop arrives at
    // a known point in the search.
    std::function<void()> post = [&] {
        QMetaObject::invokeMethod(&receiver, [&] {
            if (list.size() >= 2)
                StopRequested = true;
            else
                post();
        }, Qt::QueuedConnection);
    };
    post();
    SearchFiles(dir.path(), list, pictureMasks);
    EXPECT_TRUE(StopRequested);
    // The entry whose pump ran the stop is still taken; the next one is not.
    EXPECT_EQ(relative(list, dir.path()), QStringList({"0.jpg", "1.jpg", "2.jpg"}));
}
