// A picture file read once: its bytes, their checksum, and the loaders'
// messages for what is no picture file.

#include "compose/PictureBytes.h"

#include "common/FileChecksum.h"
#include "compose/Pictures.h"
#include "platform/PictureReader.h"
#include "support/ErrorOf.h"
#include "support/Fifo.h"
#include "support/QStringPrinter.h"
#include "support/RandomBytes.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST(PictureBytes, APictureIsReadWholeAndThroughALinkAsWhatItPointsTo)
{
    TempDir dir;
    const QByteArray content = RandomBytes(5000, 11);
    const QString file = dir.write("photo.jpg", content);
    ASSERT_TRUE(QFile::link(file, dir.file("link.jpg")));
    for (const QString &path : {file, dir.file("link.jpg")}) {
        const TPictureBytes picture = ReadPictureBytes(path);
        EXPECT_EQ(picture.path, path);
        EXPECT_EQ(picture.bytes, content);
        EXPECT_EQ(PictureChecksum(picture), BytesChecksumText(content));
    }
    // The link's picture is the one it points to, as it is now.
    dir.write("photo.jpg", content.left(4000));
    EXPECT_EQ(PictureChecksum(ReadPictureBytes(dir.file("link.jpg"))), BytesChecksumText(content.left(4000)));
}

TEST(PictureBytes, WhatIsNoPictureFileFailsWithTheLoadersMessages)
{
    TempDir dir;
    QDir().mkpath(dir.file("folder.jpg"));
    FifoGuard fifo(dir.file("pipe.jpg"));
    ASSERT_TRUE(fifo.created());
    // A sparse file over the limit: refused by its size, never read.
    const QString huge = dir.file("huge.bmp");
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(MaxPictureFileBytes + 1));
    }
    const QString notAFile = QStringLiteral("文件不是合法的图像文件!不是普通文件\r\n");
    const struct {
        QString path;
        QString message;
    } cases[] = {
        {dir.file("missing.jpg"), QStringLiteral("文件不存在!") + dir.file("missing.jpg")},
        {dir.file("folder.jpg"), notAFile + dir.file("folder.jpg")},
        {dir.file("pipe.jpg"), notAFile + dir.file("pipe.jpg")},
        {huge, QStringLiteral("文件不是合法的图像文件!文件过大\r\n") + huge},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(ErrorOf([&] { ReadPictureBytes(c.path); }), c.message);
        QImage bitmap;
        EXPECT_EQ(ErrorOf([&] { LoadPictureFile(c.path, bitmap); }), c.message);
    }
    EXPECT_FALSE(fifo.released());
}

} // namespace
