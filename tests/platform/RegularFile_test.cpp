// Reading a user's file whole: regular files only (through links), within a
// size limit, never waiting on a pipe.

#include "platform/RegularFile.h"

#include "support/Fifo.h"
#include "support/RandomBytes.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST(ReadRegularFile, ReadsAFileWholeThroughLinksAndRefusesOtherEntries)
{
    TempDir dir;
    // With 100000 bytes the boundary rows are exact: a limit of content.size() must read the whole
    // file, while content.size() - 1 (99999) must give TooLarge.
    const QByteArray content = RandomBytes(100000, 4);
    const QString file = dir.write("photo.jpg", content);
    ASSERT_TRUE(QFile::link(file, dir.file("link.jpg")));
    // gone.jpg is never written, so this link dangles. The table expects it to be reported as
    // Missing, just like a path that does not exist.
    ASSERT_TRUE(QFile::link(dir.file("gone.jpg"), dir.file("dangling.jpg")));
    QDir().mkpath(dir.file("folder.jpg"));
    const QString empty = dir.write("empty.jpg", {});
    // Opening a named pipe for reading can block until a writer appears. The pipe row therefore
    // checks both that it is refused as NotRegular and, after the loop, that it was never waited
    // on.
    FifoGuard fifo(dir.file("pipe.jpg"));
    ASSERT_TRUE(fifo.created());

    struct Case {
        const char *name;
        QString path;
        qint64 maxBytes;
        FileReadStatus status;
        QByteArray bytes;
    };
    // 1 << 20 is 1048576 bytes, far above the content. Only the two rows sized from content.size()
    // test the limit itself.
    const Case cases[] = {
        {"a file", file, 1 << 20, FileReadStatus::Read, content},
        {"a file of the largest size", file, content.size(), FileReadStatus::Read, content},
        {"a file one byte over", file, content.size() - 1, FileReadStatus::TooLarge, {}},
        {"a link to a file", dir.file("link.jpg"), 1 << 20, FileReadStatus::Read, content},
        {"an empty file", empty, 1 << 20, FileReadStatus::Read, {}},
        {"nothing", dir.file("missing.jpg"), 1 << 20, FileReadStatus::Missing, {}},
        {"a link to nothing", dir.file("dangling.jpg"), 1 << 20, FileReadStatus::Missing, {}},
        {"a folder", dir.file("folder.jpg"), 1 << 20, FileReadStatus::NotRegular, {}},
        {"a named pipe", dir.file("pipe.jpg"), 1 << 20, FileReadStatus::NotRegular, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The buffer starts non-empty so that every row also shows it is replaced. Missing,
        // NotRegular, TooLarge and the empty file must all leave it empty, not holding the old
        // text.
        QByteArray bytes("left from before");
        QString reason;
        EXPECT_EQ(ReadRegularFile(c.path, c.maxBytes, bytes, reason), c.status);
        EXPECT_EQ(bytes, c.bytes);
    }
    // This runs once, after the loop, so a row that waited on the pipe still fails the test even
    // if its own status matched.
    EXPECT_FALSE(fifo.released()) << "the pipe was waited on";
}

} // namespace
