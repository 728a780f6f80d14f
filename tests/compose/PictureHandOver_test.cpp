// Pictures handed over from the start-up's decode to the preview and from the
// preview to the run: only while the file holds the same bytes, at the same
// frame size, and once.

#include "compose/PictureHandOver.h"

#include "compose/Pictures.h"
#include "support/TempDir.h"

#include <QColor>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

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

} // namespace
