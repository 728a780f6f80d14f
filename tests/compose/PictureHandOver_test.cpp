// Pictures handed over from the start-up's decode to the preview and from the
// preview to the run: only while the file holds the same bytes, at the same
// frame size, and once.

#include "compose/PictureHandOver.h"

#include "common/FileChecksum.h"
#include "compose/PictureBytes.h"
#include "compose/Pictures.h"
#include "support/FileBytes.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace {

QString SavePicture(const QString &path, QColor colour, const char *format = "PNG")
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    EXPECT_TRUE(image.save(path, format));
    return path;
}

QImage Filled(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_BGR888);
    image.fill(colour);
    return image;
}

class PictureHandOver : public ::testing::Test {
protected:
    TempDir dir;
    const QString picture = SavePicture(dir.file("a.png"), Qt::red);
    const QSize frame{100, 80};

    void TearDown() override
    {
        // Nothing left over for the next test.
        SetPictureReadHook({});
        QImage none;
        TakeFittedPicture(QString(), QSize(), none);
        try {
            LoadPictureToFitPrefetched(picture, none);
        } catch (const std::exception &) {
            // the picture removed by the test
        }
    }
};

TEST_F(PictureHandOver, TheKeptPictureGoesOnceToTheSameFileAtTheSameSize)
{
    QImage sum;
    const QString checksum = LoadPictureToFitPrefetched(picture, sum);
    ASSERT_FALSE(checksum.isEmpty());
    const QImage kept = Filled(frame, Qt::blue); // told apart from any real fitting
    KeepFittedPicture(picture, checksum, frame, kept);
    QImage taken;
    ASSERT_TRUE(TakeFittedPicture(picture, frame, taken));
    EXPECT_EQ(taken, kept);
    EXPECT_FALSE(TakeFittedPicture(picture, frame, taken)) << "once only";

    struct Case {
        const char *name;
        std::function<void()> change; // between keeping and taking
        QString path;
        QSize size;
    };
    const QString other = SavePicture(dir.file("b.png"), Qt::red);
    const Case cases[] = {
        {"another file with the same bytes", [] {}, other, frame},
        {"another frame size", [] {}, picture, QSize(100, 81)},
        {"the file written again", [&] { SavePicture(picture, Qt::green); }, picture, frame},
        {"the file gone", [&] { QFile::remove(picture); }, picture, frame},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KeepFittedPicture(picture, checksum, frame, kept);
        c.change();
        QImage none;
        EXPECT_FALSE(TakeFittedPicture(c.path, c.size, none));
        EXPECT_FALSE(TakeFittedPicture(picture, frame, none)) << "dropped by the failed take";
    }
}

TEST_F(PictureHandOver, APrefetchedPictureIsTheFileAsItIsWhenTaken)
{
    const QString jpeg = SavePicture(dir.file("photo.jpg"), QColor(30, 160, 90), "JPEG");
    QImage expected;
    LoadPictureToFit(jpeg, expected);

    PrefetchPicture(jpeg);
    QImage loaded;
    EXPECT_FALSE(LoadPictureToFitPrefetched(jpeg, loaded).isEmpty());
    EXPECT_EQ(loaded, expected);

    // Changed after the decode: read again.
    PrefetchPicture(jpeg);
    SavePicture(jpeg, QColor(200, 40, 40), "JPEG");
    QImage changed;
    LoadPictureToFit(jpeg, changed);
    ASSERT_NE(changed, expected);
    EXPECT_FALSE(LoadPictureToFitPrefetched(jpeg, loaded).isEmpty());
    EXPECT_EQ(loaded, changed);

    // Another file asked for: read, and the prefetched one dropped.
    PrefetchPicture(picture);
    LoadPictureToFitPrefetched(jpeg, loaded);
    EXPECT_EQ(loaded, changed);
    QImage red;
    LoadPictureToFitPrefetched(picture, red);
    EXPECT_EQ(red.pixelColor(0, 0), QColor(Qt::red));
}

QByteArray JpegBytes(QColor colour)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "JPEG"));
    return bytes;
}

// The file changed right after a read of it, before the bytes read are
// decoded: a picture is handed over only as the very bytes it was decoded
// from, and only while the file still holds them.
TEST_F(PictureHandOver, APictureGoesWithTheChecksumOfTheBytesItWasDecodedFrom)
{
    const QByteArray green = JpegBytes(QColor(30, 160, 90));
    const QByteArray red = JpegBytes(QColor(200, 40, 40));
    const QString jpeg = dir.write("photo.jpg", green);
    QImage greenPicture, redPicture;
    LoadPictureToFit(jpeg, greenPicture);
    dir.write("photo.jpg", red);
    LoadPictureToFit(jpeg, redPicture);
    ASSERT_NE(greenPicture, redPicture);

    struct Case {
        const char *name;
        bool prefetch;
        QByteArray before;     // the file at the first read
        QByteArray after;      // written right after that read
        QByteArray decoded;    // the bytes of the picture and checksum handed out
    };
    const Case cases[] = {
        // The start-up's decode is of bytes the file no longer holds.
        {"replaced after the start-up read it", true, green, red, red},
        // A copy of the photo over itself: the start-up read it half written.
        {"copied over itself while the start-up read it", true, green.left(green.size() / 2), green, green},
        // The preview's own read: what it shows is what it read.
        {"replaced after the preview read it", false, green, red, green},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("photo.jpg", c.before);
        std::atomic<int> reads{0};
        SetPictureReadHook([&](const QString &path) {
            if (path == jpeg && reads++ == 0)
                dir.write("photo.jpg", c.after);
        });
        if (c.prefetch)
            PrefetchPicture(jpeg);
        QImage loaded;
        const QString checksum = LoadPictureToFitPrefetched(jpeg, loaded);
        SetPictureReadHook({});
        EXPECT_EQ(checksum, BytesChecksumText(c.decoded));
        EXPECT_EQ(loaded, c.decoded == green ? greenPicture : redPicture);

        // Kept by the preview: the run takes it only while the file holds
        // the bytes it was decoded from.
        KeepFittedPicture(jpeg, checksum, frame, loaded);
        QImage taken;
        EXPECT_EQ(TakeFittedPicture(jpeg, frame, taken), FileBytes(jpeg) == c.decoded);
        dir.write("photo.jpg", c.decoded);
        KeepFittedPicture(jpeg, checksum, frame, loaded);
        EXPECT_TRUE(TakeFittedPicture(jpeg, frame, taken));
        EXPECT_EQ(taken, loaded);
    }
}

// A picture reached through a symbolic link is handed over as the picture
// the link points to, and not once that is changed.
TEST_F(PictureHandOver, APictureThroughALinkIsHandedOverWhileItsTargetHoldsTheBytes)
{
    const QString target = dir.write("photo.jpg", JpegBytes(QColor(30, 160, 90)));
    const QString link = dir.file("link.jpg");
    ASSERT_TRUE(QFile::link(target, link));
    QImage expected;
    LoadPictureToFit(target, expected);

    PrefetchPicture(link);
    QImage loaded;
    const QString checksum = LoadPictureToFitPrefetched(link, loaded);
    EXPECT_EQ(checksum, BytesChecksumText(FileBytes(target)));
    EXPECT_EQ(loaded, expected);
    KeepFittedPicture(link, checksum, frame, loaded);
    QImage taken;
    EXPECT_TRUE(TakeFittedPicture(link, frame, taken));

    KeepFittedPicture(link, checksum, frame, loaded);
    dir.write("photo.jpg", JpegBytes(QColor(200, 40, 40)));
    EXPECT_FALSE(TakeFittedPicture(link, frame, taken));
}

} // namespace
