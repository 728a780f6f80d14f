/*
 * Tests RotatePictureFile on pictures written to a temporary folder. By default the result
 * replaces the source file; otherwise it goes to a target path, whose folder is made on the way.
 * Pixel-distinct helpers let each quarter turn be checked as an exact pixel map, transparency
 * included, while other angles grow the canvas onto the given background. JPEG files keep their
 * EXIF data, with a remade thumbnail when thumbnail rotation is asked for. GIFs are built and read
 * back through the program's own codec, so the indices shown on the logical screen can be compared
 * place by place, for frames that reach past the screen and for frames far larger than it.
 * Failures must leave the source bytes as they were and name the path in their message.
 */
#include "compose/PictureRotate.h"

#include "gif/GifPicture.h"

#include "platform/Error.h"
#include "platform/ExifJpegFixture.h"
#include "platform/ExifMetadata.h"
#include "support/ErrorOf.h"
#include "support/FileBytes.h"
#include "support/GiantGif.h"
#include "support/PeakMemory.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"
#include "support/ToolRun.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace {

// Every pixel of a different colour, so a pixel map is checked exactly.
QImage Distinct(int w, int h)
{
    // For the 5 × 3 and 6 × 4 sizes used, red = x·40 and green = y·40 stay within a byte, so each
    // place has its own (red, green) pair and any misplaced pixel is caught.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 40, y * 40, 255 - x * 10 - y * 20));
    return image;
}

TEST(RotatePictureFile, QuarterTurnsMovePixelsExactly)
{
    const int w = 5, h = 3;
    const QImage source = Distinct(w, h);
    struct Case {
        double angle;
        QSize size;
        std::function<QPoint(int, int)> from; // source pixel of result pixel (x, y)
    };
    // `from` gives the source pixel of each result pixel. For a clockwise 90° turn, result (0, 0)
    // comes from source (0, 2), the bottom-left. 450° must give the same map as 90°.
    const Case cases[] = {
        {90, {h, w}, [=](int x, int y) { return QPoint(y, h - 1 - x); }},
        {-90, {h, w}, [=](int x, int y) { return QPoint(w - 1 - y, x); }},
        {180, {w, h}, [=](int x, int y) { return QPoint(w - 1 - x, h - 1 - y); }},
        {450, {h, w}, [=](int x, int y) { return QPoint(y, h - 1 - x); }},
    };
    TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.angle);
        // The source is saved again for each case because an empty target makes the rotation
        // overwrite the file itself.
        const QString path = dir.file(QStringLiteral("p.png"));
        ASSERT_TRUE(source.save(path));
        RotatePictureFile(path, true, QString(), c.angle, Qt::white);
        const QImage result(path);
        ASSERT_EQ(result.size(), c.size);
        for (int y = 0; y < result.height(); ++y)
            for (int x = 0; x < result.width(); ++x) {
                const QPoint p = c.from(x, y);
                ASSERT_EQ(result.pixel(x, y), source.pixel(p)) << x << "," << y;
            }
    }
}

// Every pixel with its own colour and alpha, fully transparent ones included.
QImage DistinctWithAlpha(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba(x * 40, y * 40, 255 - x * 10 - y * 20, (x * 3 + y * 7) * 50 % 256));
    // The formula already gives alpha 0 at (0, 0); this line also zeroes its colour, so a fully
    // transparent black pixel is among those that must survive.
    image.setPixel(0, 0, qRgba(0, 0, 0, 0));
    return image;
}

TEST(RotatePictureFile, QuarterTurnsKeepTransparencyExactly)
{
    const int w = 5, h = 3;
    const QImage source = DistinctWithAlpha(w, h);
    TempDir dir;
    for (const char *name : {"a.png", "a.tif"}) {
        const QString path = dir.file(QString::fromLatin1(name));
        ASSERT_TRUE(source.save(path));
        // As the file holds it (TIFF keeps colours premultiplied by alpha).
        const QImage before = QImage(path).convertToFormat(QImage::Format_ARGB32);
        RotatePictureFile(path, true, QString(), 90, Qt::white);
        const QImage result = QImage(path).convertToFormat(QImage::Format_ARGB32);
        ASSERT_TRUE(result.hasAlphaChannel()) << name;
        ASSERT_EQ(result.size(), QSize(h, w)) << name;
        for (int y = 0; y < result.height(); ++y)
            for (int x = 0; x < result.width(); ++x)
                ASSERT_EQ(result.pixel(x, y), before.pixel(y, h - 1 - x)) << name << " " << x << "," << y;
    }
}

TEST(RotatePictureFile, TheFileKeepsItsTimes)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("old.png"));
    ASSERT_TRUE(Distinct(6, 4).save(path));
    const QDateTime taken(QDate(2012, 7, 8), QTime(9, 10, 12));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(taken, QFileDevice::FileModificationTime));
    }
    const QFileInfo before(path);
    // The expected modification time is the earlier of the birth time, where the platform reports
    // one, and the time just set. The rotated file must carry that time forward rather than the
    // time of the rewrite.
    const QDateTime earliest = before.birthTime().isValid() ? std::min(before.birthTime(), taken) : taken;
    RotatePictureFile(path, true, QString(), 90, Qt::white);
    const QFileInfo after(path);
    EXPECT_EQ(QImage(path).size(), QSize(4, 6));
    EXPECT_EQ(after.lastModified(), earliest);
}

TEST(RotatePictureFile, AFolderThatCannotBeMadeIsNamed)
{
    TempDir dir;
    const QString png = dir.file(QStringLiteral("p.png"));
    ASSERT_TRUE(Distinct(6, 4).save(png));
    dir.write(QStringLiteral("plain file"), "x");
    // A plain file stands where a folder must go, so making "plain file/sub/" fails, and the
    // message must name the folder with its trailing slash.
    const QString folder = dir.file(QStringLiteral("plain file/sub/"));
    EXPECT_EQ(ErrorOf([&] { RotatePictureFile(png, true, folder + "p.png", 90, Qt::white); }),
              QStringLiteral("文件夹创建失败!\r\n") + folder);
}

TEST(RotatePictureFile, OtherAnglesGrowTheCanvasOntoTheBackground)
{
    TempDir dir;
    QImage square(100, 100, QImage::Format_RGB32);
    square.fill(QColor(0, 0, 200));
    const QString path = dir.file(QStringLiteral("s.png"));
    ASSERT_TRUE(square.save(path));
    const QByteArray before = FileBytes(path);
    const QString target = dir.file(QStringLiteral("out/turned.png")); // folder made on the way
    RotatePictureFile(path, true, target, 45, QColor(255, 255, 0));
    const QImage result(target);
    // A 100 × 100 square at 45° needs 100·(cos 45° + sin 45°) ≈ 141.4 pixels, which the result
    // takes up to 142. Its corner lies outside the turned square and shows the yellow background,
    // while the centre stays blue.
    ASSERT_EQ(result.size(), QSize(142, 142));
    EXPECT_EQ(result.pixelColor(0, 0), QColor(255, 255, 0));
    EXPECT_EQ(result.pixelColor(71, 71), QColor(0, 0, 200));
    EXPECT_EQ(FileBytes(path), before); // another target leaves the source as it was
}

TEST(RotatePictureFile, JpegKeepsItsExifWithANewThumbnail)
{
    // Quadrants: red top-left, green top-right, blue bottom-left, white bottom-right.
    QImage picture(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            picture.setPixel(x, y, y < 240 ? (x < 320 ? qRgb(255, 0, 0) : qRgb(0, 255, 0))
                                           : (x < 320 ? qRgb(0, 0, 255) : qRgb(255, 255, 255)));
    TempDir dir;
    // The EXIF block carries a date, orientation 6 and a 160 × 120 thumbnail of the picture
    // itself.
    const QString path =
        dir.write(QStringLiteral("photo.jpg"), JpegWithExif(picture, "2018:03:04 05:06:07", 6, picture.scaled(160, 120)));

    RotatePictureFile(path, true, QString(), 90, Qt::white);

    const QByteArray bytes = FileBytes(path);
    const QImage result = QImage::fromData(bytes);
    ASSERT_EQ(result.size(), QSize(480, 640));
    // Clockwise: the former left column, bottom to top, is the new top row.
    auto near = [&](int x, int y, QRgb expected) {
        const QRgb p = result.pixel(x, y);
        return std::abs(qRed(p) - qRed(expected)) < 12 && std::abs(qGreen(p) - qGreen(expected)) < 12
            && std::abs(qBlue(p) - qBlue(expected)) < 12;
    };
    EXPECT_TRUE(near(120, 160, qRgb(0, 0, 255)));     // top-left was bottom-left
    EXPECT_TRUE(near(360, 160, qRgb(255, 0, 0)));     // top-right was top-left
    EXPECT_TRUE(near(120, 480, qRgb(255, 255, 255))); // bottom-left was bottom-right
    EXPECT_TRUE(near(360, 480, qRgb(0, 255, 0)));     // bottom-right was top-right

    const ExifMetadata exif = ExifMetadata::fromJpeg(bytes);
    EXPECT_EQ(exif.dateTime(), QStringLiteral("2018:03:04 05:06:07"));
    EXPECT_EQ(exif.orientation(), 1);
    // 213 matches the turned 480 × 640 picture scaled to a width of 160 (640 · 160 / 480 = 213.3).
    // The orientation is reset to 1 because the pixels themselves are now turned.
    EXPECT_EQ(exif.thumbnailImage().size(), QSize(160, 213));
    // Exactly one EXIF segment means the old one was replaced, not kept beside the new one.
    EXPECT_EQ(CountExifSegments(bytes), 1);
}

TEST(RotatePictureFile, WithoutThumbnailRotationTheExifStaysAsItWas)
{
    QImage picture(64, 32, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    TempDir dir;
    const QString path = dir.write(QStringLiteral("photo.jpg"), JpegWithExif(picture, "2018:03:04 05:06:07", 6, picture));
    // With thumbnail rotation off, orientation 6 and the 64 × 32 thumbnail come back unchanged,
    // even though the pixels turn 180°.
    RotatePictureFile(path, false, QString(), 180, Qt::white);
    const ExifMetadata exif = ExifMetadata::fromJpeg(FileBytes(path));
    EXPECT_EQ(exif.orientation(), 6);
    EXPECT_EQ(exif.thumbnailImage().size(), QSize(64, 32));
    EXPECT_EQ(exif.dateTime(), QStringLiteral("2018:03:04 05:06:07"));
}

TEST(RotatePictureFile, FailedSavesLeaveTheSourceAlone)
{
    TempDir dir;
    const QString png = dir.file(QStringLiteral("keep.png"));
    ASSERT_TRUE(Distinct(6, 4).save(png));
    const QByteArray before = FileBytes(png);

    // The target is a folder: the save fails, nothing is harmed.
    ASSERT_TRUE(QDir().mkpath(dir.file(QStringLiteral("taken.png"))));
    // Only the fact of failure is checked here; ErrorOf yields "(no error)" when nothing is
    // thrown.
    EXPECT_NE(ErrorOf([&] { RotatePictureFile(png, true, dir.file(QStringLiteral("taken.png")), 90, Qt::white); }),
              QStringLiteral("(no error)"));
    // A target format that cannot be written.
    const QString unknown = dir.file(QStringLiteral("out.xyz"));
    const QString message = ErrorOf([&] { RotatePictureFile(png, true, unknown, 90, Qt::white); });
    // The message is checked only at its start and at its CRLF-plus-path ending, since the middle
    // may carry the writer's own reason.
    EXPECT_TRUE(message.startsWith(QStringLiteral("图片保存失败!"))) << message.toStdString();
    EXPECT_TRUE(message.endsWith(QStringLiteral("\r\n") + unknown)) << message.toStdString();
    EXPECT_FALSE(QFile::exists(unknown));
    EXPECT_EQ(FileBytes(png), before);
}

// A GIF written by the program's codec: a frame of 16 colours at `frame` on
// `screen` (placed by its descriptor, so it may reach past the screen), index
// 3 transparent, every pixel's index set by its place; `frames` copies of it.
QByteArray IndexedGif(QSize screen, QRect frame, bool interlaced = false, int frames = 1)
{
    // Index (x·5 + y·3) % 16 differs between neighbours in both directions and reaches 3, the
    // transparent index, at places such as (0, 1).
    QImage indexed(frame.size(), QImage::Format_Indexed8);
    QList<QRgb> colors;
    for (int i = 0; i < 16; ++i)
        colors << qRgb(i * 16, 255 - i * 13, (i * 97) % 256);
    indexed.setColorTable(colors);
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            indexed.scanLine(y)[x] = uchar((x * 5 + y * 3) % 16);
    TGIFPicture gif;
    for (int i = 0; i < frames; ++i) {
        TGIFSubImage *sub = gif.FrameList().FrameAt(gif.AppendFrame(indexed));
        sub->Descriptor.Left = uint16_t(frame.x());
        sub->Descriptor.Top = uint16_t(frame.y());
        // 0x40 is the interlace bit of a GIF image descriptor's packed fields.
        if (interlaced)
            sub->Descriptor.PackedFields |= 0x40;
        auto *control = new TGIFGraphicControlExtension(sub);
        control->SetHasKeyColor(true);
        control->SetKeyIndex(3);
        control->SetFrameDelay(10);
        sub->FrameExtensions().AppendItem(control);
    }
    // The screen size is set after the frames, so it may be smaller or larger than the frame, or
    // zero.
    gif.ScreenHeader().Descriptor.ScreenWidth = uint16_t(screen.width());
    gif.ScreenHeader().Descriptor.ScreenHeight = uint16_t(screen.height());
    return gif.SaveToBytes();
}

QImage ReadGif(const QByteArray &bytes)
{
    // Qt's reader shows the GIF at its screen size, and the conversion to ARGB32 makes the
    // transparent index show as alpha 0.
    return QImage::fromData(bytes, "GIF").convertToFormat(QImage::Format_ARGB32);
}

struct Turn {
    double angle;
    bool sidesSwap;
    std::function<QPoint(int, int, QSize)> from; // source pixel of result pixel (x, y), source size
};
// 270° shares the map of −90°, and 0° is the identity. sidesSwap says when the screen's width and
// height trade places.
const Turn turns[] = {
    {90, true, [](int x, int y, QSize s) { return QPoint(y, s.height() - 1 - x); }},
    {-90, true, [](int x, int y, QSize s) { return QPoint(s.width() - 1 - y, x); }},
    {180, false, [](int x, int y, QSize s) { return QPoint(s.width() - 1 - x, s.height() - 1 - y); }},
    {270, true, [](int x, int y, QSize s) { return QPoint(s.width() - 1 - y, x); }},
    {0, false, [](int x, int y, QSize) { return QPoint(x, y); }},
};

TEST(RotatePictureFile, AOneFrameGifTurnsByQuarterTurnsWithItsPixelsAndTransparencyExact)
{
    struct Fixture {
        const char *what;
        QSize screen;
        QRect frame;
        bool interlaced;
    };
    const Fixture fixtures[] = {
        {"a frame filling the screen", {7, 4}, {0, 0, 7, 4}, false},
        {"a frame inside the screen", {9, 6}, {2, 1, 5, 3}, false},
        {"an interlaced frame", {6, 11}, {0, 0, 6, 11}, true},
    };
    TempDir dir;
    for (const Fixture &f : fixtures)
        for (const Turn &t : turns) {
            SCOPED_TRACE(std::string(f.what) + " by " + std::to_string(t.angle));
            const QByteArray bytes = IndexedGif(f.screen, f.frame);
            const QImage before = ReadGif(bytes);
            ASSERT_EQ(before.size(), f.screen);
            const QString path = dir.write(QStringLiteral("still.gif"), bytes);

            RotatePictureFile(path, true, QString(), t.angle, Qt::white);
            const QImage after = ReadGif(FileBytes(path));
            // Only the screen size is checked for swapping; the pixel loop then checks every place
            // through the turn's map.
            ASSERT_EQ(after.size(), t.sidesSwap ? f.screen.transposed() : f.screen);
            int transparent = 0;
            for (int y = 0; y < after.height(); ++y)
                for (int x = 0; x < after.width(); ++x) {
                    const QPoint p = t.from(x, y, before.size());
                    ASSERT_EQ(after.pixel(x, y), before.pixel(p)) << x << "," << y;
                    transparent += qAlpha(after.pixel(x, y)) == 0;
                }
            // At least one transparent pixel must survive, so the key index stays transparent
            // after the turn.
            EXPECT_GT(transparent, 0);
        }
}

// What a GIF shows on its logical screen, read whole (not cut to the screen).
struct ScreenIndices {
    QSize screen;
    QRect frame;          // the frame as the file holds it
    std::vector<int> at;  // the index shown at each place, rows from the top; -1: none
    int index(QPoint p) const { return at[size_t(p.y()) * size_t(screen.width()) + size_t(p.x())]; }
};

// Expects a single frame and copies only the part of it that lies on the screen. Frame pixels are
// addressed relative to the frame's own origin, so a frame placed past the screen still maps to
// the right places.
ScreenIndices ShownIndices(const QByteArray &bytes)
{
    TGIFPicture gif;
    gif.LoadFromBytes(bytes);
    ScreenIndices shown;
    shown.screen = QSize(gif.Width(), gif.Height());
    shown.at.assign(size_t(gif.Width()) * size_t(gif.Height()), -1);
    EXPECT_EQ(gif.FrameList().FrameTotal(), 1);
    TGIFSubImage *frame = gif.FrameList().FrameAt(0);
    shown.frame = frame->FrameArea();
    // A frame wholly off the screen gives an empty intersection, the loops do not run, and every
    // place stays −1.
    const QRect seen = shown.frame & QRect(QPoint(0, 0), shown.screen);
    for (int y = seen.top(); y <= seen.bottom(); ++y) {
        const uint8_t *row = frame->PixelRow(y - shown.frame.top());
        for (int x = seen.left(); x <= seen.right(); ++x)
            shown.at[size_t(y) * size_t(shown.screen.width()) + size_t(x)] = row[x - shown.frame.left()];
    }
    return shown;
}

TEST(RotatePictureFile, AGifTurnsThePictureShownOnItsScreen)
{
    const struct {
        const char *what;
        QSize screen;
        QRect frame;
    } fixtures[] = {
        {"a frame inside the screen", {9, 6}, {2, 1, 5, 3}},
        {"a frame past the right and bottom of a 4 x 4 screen", {4, 4}, {0, 0, 40, 30}},
        {"a frame past the right of a 300 x 10 screen", {300, 10}, {0, 0, 350, 10}},
        {"a frame partly off the bottom right", {40, 30}, {30, 20, 25, 15}},
        {"a frame wholly right of the screen", {40, 30}, {50, 0, 10, 10}},
        {"a frame wholly below the screen", {40, 30}, {0, 31, 10, 10}},
        {"a screen of the largest width, the frame past it", {65535, 10}, {5, 0, 65535, 10}},
        {"a screen of the largest height, the frame past it", {10, 65535}, {0, 9, 10, 65535}},
    };
    TempDir dir;
    for (const auto &f : fixtures) {
        SCOPED_TRACE(f.what);
        const QByteArray bytes = IndexedGif(f.screen, f.frame);
        const ScreenIndices before = ShownIndices(bytes);
        ASSERT_EQ(before.screen, f.screen);
        // True when at least one place shows a frame pixel, that is when not every entry is −1.
        const bool shows = std::count(before.at.begin(), before.at.end(), -1) < qsizetype(before.at.size());
        TGIFPicture source;
        source.LoadFromBytes(bytes);
        const QList<QRgb> colours = source.FrameList().FrameAt(0)->FramePalette();
        ASSERT_EQ(colours.size(), 16);
        const QString path = dir.file(QStringLiteral("still.gif"));
        for (const Turn &t : turns) {
            SCOPED_TRACE(t.angle);
            dir.write(QStringLiteral("still.gif"), bytes);
            EXPECT_EQ(ErrorOf([&] { RotatePictureFile(path, true, QString(), t.angle, Qt::white); }),
                      QStringLiteral("(no error)"));
            const ScreenIndices after = ShownIndices(FileBytes(path));
            ASSERT_EQ(after.screen, t.sidesSwap ? f.screen.transposed() : f.screen);
            // The file holds the part shown, on the screen; nothing shown stays off it.
            const QRect screen(QPoint(0, 0), after.screen);
            // The turned file must keep only the shown part on its screen, or, when nothing shows,
            // keep its frame wholly off the screen.
            if (shows)
                EXPECT_TRUE(screen.contains(after.frame)) << after.frame.x() << "," << after.frame.y();
            else
                EXPECT_FALSE(screen.intersects(after.frame)) << after.frame.x() << "," << after.frame.y();
            // Every place is compared, −1 included, so a place left uncovered before must also
            // stay uncovered after the turn.
            for (int y = 0; y < after.screen.height(); ++y)
                for (int x = 0; x < after.screen.width(); ++x)
                    if (after.index({x, y}) != before.index(t.from(x, y, before.screen)))
                        FAIL() << x << "," << y << ": " << after.index({x, y});

            // Its colours, transparent index and delay stay.
            TGIFPicture turned;
            turned.LoadFromBytes(FileBytes(path));
            EXPECT_EQ(turned.FrameList().FrameAt(0)->FramePalette(), colours);
            const TGIFGraphicControlExtension *control = turned.FrameList().FrameAt(0)->ControlExtension;
            ASSERT_NE(control, nullptr);
            EXPECT_TRUE(control->HasKeyColor());
            EXPECT_EQ(control->KeyIndex(), 3);
            EXPECT_EQ(control->FrameDelay(), 10);
        }
        // Four quarter turns give the picture back.
        dir.write(QStringLiteral("still.gif"), bytes);
        // Four clockwise quarter turns must compose to the identity, index for index.
        for (int n = 0; n < 4; ++n)
            RotatePictureFile(path, true, QString(), 90, Qt::white);
        const ScreenIndices back = ShownIndices(FileBytes(path));
        EXPECT_EQ(back.screen, before.screen);
        EXPECT_TRUE(back.at == before.at);
    }
}

TEST(RotatePictureFile, AGifScreenSideOf0ReachesAsFarAsTheFrameWithinTheFormat)
{
    // A width of 0 cuts no column: the frame is shown whole, up to the
    // largest width a GIF holds.
    TempDir dir;
    // The frame starts at x 65000 and is 1000 wide, but a GIF holds no coordinate past 65535, so
    // only 535 columns are kept.
    const QString path = dir.write(QStringLiteral("no width.gif"), IndexedGif({0, 10}, {65000, 2, 1000, 5}));
    EXPECT_EQ(ErrorOf([&] { RotatePictureFile(path, true, QString(), 90, Qt::white); }), QStringLiteral("(no error)"));
    TGIFPicture turned;
    turned.LoadFromBytes(FileBytes(path));
    EXPECT_EQ(QSize(turned.Width(), turned.Height()), QSize(10, 65535));
    TGIFSubImage *frame = turned.FrameList().FrameAt(0);
    // A clockwise turn with source height 10 sends source row r to column 9 − r. Rows 2 to 6
    // therefore become columns 3 to 7, and source columns 65000 to 65534 become rows 65000 to
    // 65534.
    ASSERT_EQ(frame->FrameArea(), QRect(3, 65000, 5, 535));
    // The frame's top row, read from the left, is the turned frame's right column.
    for (int x = 0; x < 535; ++x)
        ASSERT_EQ(frame->PixelAt(4, x), (x * 5) % 16) << x;
}

TEST(RotatePictureFile, AGifFrameFarLargerThanItsScreenTurnsAtTheScreensCost)
{
    // 35 bytes declaring a frame of side × side on a 64 × 64 screen, its
    // first pixel white: turned whole a frame of 32767 takes gigabytes, and
    // one of 65535 is over the pixel budget when read whole.
    const struct {
        int side;
        double angle;
        // The white pixel is the source's (0, 0). A 90° turn puts it at (63, 0), 180° at (63, 63)
        // and −90° at (0, 63) on the 64 × 64 screen.
        QPoint white;
    } cases[] = {{32767, 90, {63, 0}}, {65535, 180, {63, 63}}, {65535, -90, {0, 63}}};
    TempDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.side) + " by " + std::to_string(c.angle));
        const QString path = dir.write(QStringLiteral("giant frame.gif"), GiantFrameGifBytes(64, 64, c.side, c.side));
        const long growthKb = PeakGrowthKb([&] {
            EXPECT_EQ(ErrorOf([&] { RotatePictureFile(path, true, QString(), c.angle, Qt::white); }),
                      QStringLiteral("(no error)"));
        });
        // The limit is 64 MB of peak growth, far below what turning the whole frame would take.
        EXPECT_LT(growthKb, 64 * 1024);
        const ScreenIndices after = ShownIndices(FileBytes(path));
        ASSERT_EQ(after.screen, QSize(64, 64));
        // The turned frame is cut to the screen, so the file no longer declares the giant frame.
        EXPECT_EQ(after.frame, QRect(0, 0, 64, 64));
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                ASSERT_EQ(after.index({x, y}), QPoint(x, y) == c.white ? 1 : 0) << x << "," << y;
    }
}

TEST(RotatePictureFile, AGifTurnedByAnotherAngleIsWrittenThroughTheCodec)
{
    TempDir dir;
    const QString path = dir.write(QStringLiteral("tilted.gif"), IndexedGif({20, 10}, {0, 0, 20, 10}));
    RotatePictureFile(path, true, QString(), 45, Qt::white);
    const QImage after = ReadGif(FileBytes(path));
    EXPECT_GT(after.width(), 20);
    EXPECT_GT(after.height(), 10);
    // Any angle other than a quarter turn grows the canvas, and its new corner shows the white
    // background.
    EXPECT_EQ(after.pixel(0, 0), qRgb(255, 255, 255)); // a new corner, the background
}

TEST(RotatePictureFile, FilesOfSeveralImagesAreRefused)
{
    TempDir dir;
    const QString gif = dir.write(QStringLiteral("moving.gif"), IndexedGif({6, 4}, {0, 0, 6, 4}, false, 2));
    const QString tiff = dir.file(QStringLiteral("pages.tif"));
    // This builds a three-page TIFF with ImageMagick when it is available; otherwise the TIFF case
    // is skipped.
    const bool madeTiff = RunConvert({QStringLiteral("-size"), QStringLiteral("8x6"), QStringLiteral("xc:red"),
                                   QStringLiteral("xc:blue"), QStringLiteral("xc:lime"), tiff});
    const struct {
        QString path;
        int images;
    } cases[] = {{gif, 2}, {tiff, 3}};
    for (const auto &c : cases) {
        if (c.path == tiff && !madeTiff)
            continue; // ImageMagick convert is not installed
        const QByteArray before = FileBytes(c.path);
        EXPECT_EQ(ErrorOf([&] { RotatePictureFile(c.path, true, QString(), 90, Qt::white); }),
                  QStringLiteral("文件中有%1幅图像，旋转后只能保存一幅，已取消旋转!\r\n").arg(c.images) + c.path);
        // The refusal must leave the file's bytes untouched.
        EXPECT_EQ(FileBytes(c.path), before);
    }
}

TEST(RotatePictureFile, MissingSourceReportsTheImagingError)
{
    TempDir dir;
    const QString missing = dir.file(QStringLiteral("gone.jpg"));
    EXPECT_EQ(ErrorOf([&] { RotatePictureFile(missing, true, QString(), 90, Qt::white); }),
              QStringLiteral("文件不存在!") + missing);
    // A failed rotation must not create the missing file.
    EXPECT_FALSE(QFile::exists(missing));
}

TEST(CopyThumbnailBitmap, CopiesOnlyRealThumbnails)
{
    QImage thumbnail(16, 12, QImage::Format_ARGB32);
    thumbnail.fill(QColor(10, 20, 30));
    QImage bitmap;
    EXPECT_TRUE(CopyThumbnailBitmap(&thumbnail, &bitmap));
    EXPECT_EQ(bitmap.size(), QSize(16, 12));
    EXPECT_EQ(bitmap.format(), QImage::Format_BGR888);
    EXPECT_EQ(bitmap.pixelColor(3, 3), QColor(10, 20, 30));
    // A null destination still reports a real thumbnail as copied.
    EXPECT_TRUE(CopyThumbnailBitmap(&thumbnail, nullptr));

    const QImage empty;
    bitmap = QImage();
    EXPECT_FALSE(CopyThumbnailBitmap(&empty, &bitmap));
    EXPECT_FALSE(CopyThumbnailBitmap(nullptr, &bitmap));
    // An empty or null thumbnail is refused, and the destination stays null.
    EXPECT_TRUE(bitmap.isNull());
}

} // namespace
