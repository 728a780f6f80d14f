/*
 * Drives TFrameComposer through its slot cycle: settings from baseSettings, an optional
 * PrepareSlot that reads a slot's picture ahead, BeginSlot to fix the slot's picture and shooting
 * time, then ComposeFrame once per output frame number. Pictures are temporary files that tests
 * often delete after BeginSlot or PrepareSlot, so a frame that still shows them proves the
 * composer kept what it read instead of reading again. Overlays are checked by sampling pixels at
 * known positions or by counting pixels that differ from the background with countOther. Animated
 * GIFs are made by running the ImageMagick convert tool.
 */
#include "compose/FrameComposer.h"
#include "compose/PictureHandOver.h"

#include "support/TempDir.h"

#include "platform/Error.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace {

// Frame size for every test here; the pixel positions checked below are worked out from these two
// values.
constexpr int W = 160;
constexpr int H = 120;

// Saves a solid-colour RGB32 image under dir and returns its path; a failed save is a non-fatal
// failure and the path is still returned. The default size equals the frame, so the fitted picture
// covers it edge to edge.
QString savePicture(const TempDir &dir, const QString &name, const QColor &color, QSize size = QSize(W, H))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    const QString path = dir.file(name);
    EXPECT_TRUE(image.save(path));
    return path;
}

// frameTime is in microseconds: LyricTimeMs(1, 2000000) gives 2000 ms below, so 500000 is half a
// second per frame.
TSlideshowFrameSettings baseSettings(const QStringList &pictures)
{
    TSlideshowFrameSettings s;
    s.frameSize = QSize(W, H);
    s.frameTime = 500000;
    s.pictures = pictures;
    return s;
}

// One font for the time, text and lyric overlays; only its pixel size changes between tests.
OverlayFont blackFont(int pixels)
{
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(pixels);
    return {font, Qt::black};
}

// Pixels in the rectangle that are not the colour.
int countOther(const QImage &frame, const QRect &area, const QColor &color)
{
    // QRect's right and bottom are inclusive, so QRect(0, 0, 60, 14) covers x 0..59 and y 0..13.
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += frame.pixelColor(x, y) != color;
    return n;
}

} // namespace

TEST(FrameComposer, FitsThePictureAndDrawsIntoTheCanvasInPlace)
{
    TempDir dir;
    // 80 × 120 fits as 80 × 120 centred on white.
    const QString tall = savePicture(dir, "tall.png", Qt::red, QSize(80, 120));
    TFrameComposer composer(baseSettings({tall}));
    composer.BeginSlot(0);

    // BGR888 rows are W * 3 = 480 bytes, 57600 bytes in all; the canvas wraps this buffer without
    // copying.
    std::vector<uchar> buffer(size_t(W * 3) * H, 0);
    QImage canvas(buffer.data(), W, H, W * 3, QImage::Format_BGR888);
    composer.ComposeFrame(canvas, 1);
    // An unchanged bits pointer shows ComposeFrame drew into the caller's memory rather than
    // detaching or replacing the canvas.
    EXPECT_EQ(canvas.constBits(), buffer.data());
    const QImage seen(buffer.data(), W, H, W * 3, QImage::Format_BGR888);
    EXPECT_EQ(seen.pixelColor(80, 60), QColor(Qt::red));
    // The 80-wide picture centred in 160 spans x 40..119, so x 5 and x 155 fall on the white
    // margins.
    EXPECT_EQ(seen.pixelColor(5, 60), QColor(Qt::white));
    EXPECT_EQ(seen.pixelColor(W - 5, 60), QColor(Qt::white));

    // Any other target is replaced by a frame of the right size.
    QImage other;
    // A null image is not a usable canvas, so ComposeFrame allocates a BGR888 frame of the frame
    // size.
    composer.ComposeFrame(other, 2);
    EXPECT_EQ(other.size(), QSize(W, H));
    EXPECT_EQ(other.format(), QImage::Format_BGR888);
    EXPECT_EQ(other.pixelColor(80, 60), QColor(Qt::red));
}

TEST(FrameComposer, TheSlotPictureAndItsShootingTimeAreReadOncePerSlot)
{
    TempDir dir;
    const QString a = savePicture(dir, "a.png", Qt::blue);
    TSlideshowFrameSettings s = baseSettings({a});
    int asked = 0;
    s.shootingTime = [&](const QString &picture) {
        ++asked;
        EXPECT_EQ(picture, a);
        return QStringLiteral("2020-01-02 03:04:05");
    };
    s.timeFont = blackFont(12);
    s.timePlace = {opTopLeft, 0, 0};
    TFrameComposer composer(std::move(s));
    composer.BeginSlot(0);
    // The file is deleted once the slot has begun; frames 1 to 3 still showing blue prove the
    // picture was read only at BeginSlot.
    EXPECT_EQ(composer.ShootingTime(), "2020-01-02 03:04:05");
    ASSERT_TRUE(QFile::remove(a));
    QImage frame;
    for (int n = 1; n <= 3; ++n) {
        composer.ComposeFrame(frame, n);
        // The bottom-right corner (158, 118) is far from the top-left time text, so it keeps the
        // picture's colour.
        EXPECT_EQ(frame.pixelColor(W - 2, H - 2), QColor(Qt::blue)) << n;
        EXPECT_GT(countOther(frame, QRect(0, 0, 60, 14), Qt::blue), 10) << n; // the time is drawn
    }
    // One call although the time was queried and three frames were composed.
    EXPECT_EQ(asked, 1);
}

TEST(FrameComposer, APreparedSlotIsTakenAndAFailedPreparationIsLeftToTheSlot)
{
    TempDir dir;
    const QString a = savePicture(dir, "a.png", Qt::blue);
    const QString b = savePicture(dir, "b.png", Qt::green);
    TSlideshowFrameSettings s = baseSettings({a, b});
    s.readAheadOnWorker = false; // the file goes right after PrepareSlot: read at once
    int asked = 0;
    // Returning the path lets ShootingTime show which file the slot took.
    s.shootingTime = [&](const QString &picture) {
        ++asked;
        return picture;
    };
    TFrameComposer composer(std::move(s));
    EXPECT_EQ(composer.PictureCount(), 2);
    composer.PrepareSlot(1);
    composer.PrepareSlot(1); // once only
    // With b deleted, BeginSlot(1) can only succeed from the prepared copy.
    ASSERT_TRUE(QFile::remove(b));
    composer.BeginSlot(1);
    EXPECT_EQ(composer.ShootingTime(), b);
    QImage frame;
    composer.ComposeFrame(frame, 1);
    EXPECT_EQ(frame.pixelColor(10, 10), QColor(Qt::green));
    // Neither the repeated PrepareSlot(1) nor BeginSlot(1) asked again.
    EXPECT_EQ(asked, 1);

    // Another slot than the prepared one is read when it begins.
    composer.PrepareSlot(0);
    // Slot 1 was not the prepared one, so it is read now and b no longer exists.
    EXPECT_THROW(composer.BeginSlot(1), std::exception); // b is gone
    composer.BeginSlot(0);
    composer.ComposeFrame(frame, 2);
    EXPECT_EQ(frame.pixelColor(10, 10), QColor(Qt::blue));
    // Three calls in all: the first slot's one plus two more across PrepareSlot(0), the failed
    // BeginSlot(1) and BeginSlot(0).
    EXPECT_EQ(asked, 3);

    // A preparation that fails keeps nothing; the slot reports the failure.
    composer.PrepareSlot(1);
    // PrepareSlot(1) itself does not throw although b is missing; the error surfaces only when the
    // slot begins.
    EXPECT_THROW(composer.BeginSlot(1), std::exception);
}

namespace {

// What a run of slots shows: each slot's frame, or the message its picture
// raised. Each slot's successor is read ahead while the slot is on.
struct SlotRun {
    // A slot that threw leaves its entry a null QImage, keeping indices equal to slot numbers.
    QList<QImage> frames;
    // Each entry reads "slot: message".
    QStringList errors;
};

SlotRun runSlots(TSlideshowFrameSettings settings, bool readAhead)
{
    // Counted before settings are moved into the composer.
    const int count = int(settings.pictures.size());
    TFrameComposer composer(std::move(settings));
    SlotRun run;
    for (int i = 0; i < count; ++i) {
        QImage frame;
        try {
            // Errors from BeginSlot and ComposeFrame are both caught, so a bad picture records a
            // message and the run continues with the next slot.
            composer.BeginSlot(i);
            composer.ComposeFrame(frame, i + 1);
        } catch (const std::exception &e) {
            run.errors << QStringLiteral("%1: %2").arg(i).arg(ExceptionMessage(e));
        }
        // Appended on failure too, so frames and slots stay aligned for comparison between runs.
        run.frames << frame;
        // Called after the slot is composed, so each later BeginSlot can take the picture read
        // ahead.
        if (readAhead)
            composer.PrepareSlot(i + 1);
    }
    return run;
}

} // namespace

TEST(FrameComposer, SlotsReadAheadOnTheWorkerShowTheSameFramesAndRaiseTheSameErrors)
{
    TempDir dir;
    QImage photo(301, 207, QImage::Format_RGB32); // fitted with resampling
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(x & 255, (y * 3) & 255, (x * y) & 255));
    const QString jpeg = dir.file("photo.jpg");
    ASSERT_TRUE(photo.save(jpeg, "JPEG", 90));
    const QString broken = dir.write("broken.png", "not a picture");
    // Slots 0 to 4: tall picture, JPEG, broken file, missing file, plain blue picture.
    const QStringList pictures{savePicture(dir, "tall.png", Qt::red, QSize(80, 120)), jpeg, broken,
                               dir.file("missing.png"), savePicture(dir, "last.png", Qt::blue)};

    TSlideshowFrameSettings settings = baseSettings(pictures);
    const SlotRun direct = runSlots(settings, false);
    // Exactly the broken and missing pictures fail, and each message names its slot and file.
    ASSERT_EQ(direct.errors.size(), 2);
    EXPECT_TRUE(direct.errors[0].startsWith("2: ") && direct.errors[0].contains(broken)) << direct.errors[0].toStdString();
    EXPECT_TRUE(direct.errors[1].startsWith("3: ") && direct.errors[1].contains("missing.png"));
    // Read-ahead on the worker and read-ahead in place must both match the run without read-ahead.
    for (const bool worker : {true, false}) {
        settings.readAheadOnWorker = worker;
        const SlotRun ahead = runSlots(settings, true);
        EXPECT_EQ(ahead.errors, direct.errors) << worker;
        ASSERT_EQ(ahead.frames.size(), direct.frames.size());
        for (int i = 0; i < direct.frames.size(); ++i)
            EXPECT_TRUE(ahead.frames[i] == direct.frames[i]) << worker << " slot " << i;
    }
    EXPECT_EQ(direct.frames[1].size(), QSize(W, H));
    // More than W * H / 2 = 9600 non-white pixels.
    EXPECT_GT(countOther(direct.frames[1], QRect(0, 0, W, H), Qt::white), W * H / 2) << "the photo is shown";
    EXPECT_EQ(direct.frames[4].pixelColor(W / 2, H / 2), QColor(Qt::blue)) << "the run goes on";
}

TEST(FrameComposer, WatermarkAndTextAreDrawnAndAVanishedWatermarkIsSkipped)
{
    TempDir dir;
    const QString picture = savePicture(dir, "p.png", Qt::white);
    const QString mark = savePicture(dir, "mark.png", Qt::green, QSize(20, 10));
    TSlideshowFrameSettings s = baseSettings({picture});
    s.watermarkPath = mark;
    s.watermarkFrameCount = 1;
    s.watermarkScalePercent = 200; // 40 × 20
    s.watermarkPlace = {opBottomRight, 0, 0};
    s.text = QStringLiteral("水印");
    s.textFont = blackFont(16);
    s.textPlace = {opTopLeft, 0, 0};
    TFrameComposer composer(std::move(s));
    composer.BeginSlot(0);

    QImage frame;
    composer.ComposeFrame(frame, 1);
    // The 40 × 20 watermark at bottom right covers x 120..159 and y 100..119; (119, 99) is the
    // first pixel outside it.
    EXPECT_EQ(frame.pixelColor(W - 1, H - 1), QColor(Qt::green));
    EXPECT_EQ(frame.pixelColor(W - 40, H - 20), QColor(Qt::green));
    EXPECT_EQ(frame.pixelColor(W - 41, H - 21), QColor(Qt::white));
    // The 16-pixel text at top left falls inside x 0..33, y 0..17.
    EXPECT_GT(countOther(frame, QRect(0, 0, 34, 18), Qt::white), 10);

    // After the file is removed, frame 2 is composed without throwing and without the watermark,
    // so the watermark is not kept from frame 1.
    ASSERT_TRUE(QFile::remove(mark));
    composer.ComposeFrame(frame, 2);
    EXPECT_EQ(frame.pixelColor(W - 1, H - 1), QColor(Qt::white));
    EXPECT_GT(countOther(frame, QRect(0, 0, 34, 18), Qt::white), 10); // the text stays
}

TEST(FrameComposer, AnAnimatedMaskStepsOneFramePerOutputFrame)
{
    TempDir dir;
    const QString picture = savePicture(dir, "p.png", Qt::white);
    const QString mask = dir.file("mask.gif");
    QProcess convert;
    // Three solid 80 × 60 frames; the test fails rather than skips when convert cannot run.
    convert.start("convert", {"-size", "80x60", "xc:red", "xc:lime", "xc:blue", mask});
    ASSERT_TRUE(convert.waitForFinished(60000));
    ASSERT_EQ(convert.exitCode(), 0) << convert.readAllStandardError().toStdString();

    TSlideshowFrameSettings s = baseSettings({picture});
    s.useMask = true;
    s.maskPath = mask;
    s.maskFrameCount = 3;
    TFrameComposer composer(std::move(s));
    composer.BeginSlot(0);
    // Frame n shows mask frame (n - 1) mod 3, so frames 4 and 5 wrap back to red and lime.
    const QColor expected[] = {Qt::red, QColor(0, 255, 0), Qt::blue, Qt::red, QColor(0, 255, 0)};
    QImage frame;
    for (int n = 1; n <= 5; ++n) {
        composer.ComposeFrame(frame, n);
        // Stretched from 80 × 60 over the whole frame.
        EXPECT_EQ(frame.pixelColor(0, 0), expected[n - 1]) << n;
        EXPECT_EQ(frame.pixelColor(W - 1, H - 1), expected[n - 1]) << n;
    }
}

TEST(FrameComposer, LyricLinesShowOneFrameTimeEarly)
{
    struct Case {
        int frame;
        int64_t frameTime;
        qint32 ms;
    };
    // Each result is frame × frameTime / 1000 rounded; the ties 1.5, 2.5 and 3.5 go to the even 2,
    // 2 and 4, while 2.501 rounds to 3.
    const Case cases[] = {
        {1, 2000000, 2000}, {4, 500000, 2000}, {1, 1500, 2}, {1, 2500, 2}, {1, 3500, 4}, {1, 2501, 3},
        // Hours of frames: the product is taken in 64 bits.
        {100000, 200000, 20000000},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TFrameComposer::LyricTimeMs(c.frame, c.frameTime), c.ms) << c.frame << " " << c.frameTime;

    TempDir dir;
    const QString picture = savePicture(dir, "p.png", Qt::white);
    TSlideshowFrameSettings s = baseSettings({picture});
    s.frameTime = 500000;
    // The line becomes due at 2.00 s.
    s.lyricLines = QStringList{"[000:02.00]line"};
    s.lyricFont = blackFont(14);
    s.lyricPlace = {opTopLeft, 0, 0};
    TFrameComposer composer(std::move(s));
    composer.BeginSlot(0);
    QImage frame;
    composer.ComposeFrame(frame, 3); // own time 1.0 s, looked up at 1.5 s
    // No pixel differs: the line is not shown yet.
    EXPECT_EQ(countOther(frame, QRect(0, 0, 40, 16), Qt::white), 0);
    composer.ComposeFrame(frame, 4); // own time 1.5 s, looked up at 2.0 s
    EXPECT_GT(countOther(frame, QRect(0, 0, 40, 16), Qt::white), 10);
}

TEST(FrameComposer, AnAnimatedWatermarkStepsOneFramePerOutputFrameAndKeepsItsScale)
{
    TempDir dir;
    const QString picture = savePicture(dir, "p.png", Qt::white);
    const QString mark = dir.file("mark.gif");
    QProcess convert;
    convert.start("convert", {"-size", "20x10", "xc:red", "xc:lime", "xc:blue", mark});
    ASSERT_TRUE(convert.waitForFinished(60000));
    ASSERT_EQ(convert.exitCode(), 0) << convert.readAllStandardError().toStdString();

    TSlideshowFrameSettings s = baseSettings({picture});
    s.watermarkPath = mark;
    s.watermarkFrameCount = 3;
    s.watermarkScalePercent = 200; // 40 × 20
    s.watermarkPlace = {opTopLeft, 0, 0};
    TFrameComposer composer(std::move(s));
    composer.BeginSlot(0);
    // Frame 4 wraps to the first GIF frame.
    const QColor expected[] = {Qt::red, QColor(0, 255, 0), Qt::blue, Qt::red};
    QImage frame;
    for (int n = 1; n <= 4; ++n) {
        composer.ComposeFrame(frame, n);
        EXPECT_EQ(frame.pixelColor(1, 1), expected[n - 1]) << n;
        // The doubled 40 × 20 watermark at the top-left corner covers x 0..39, y 0..19; (38, 18)
        // lies inside and (41, 21) outside.
        EXPECT_EQ(frame.pixelColor(38, 18), expected[n - 1]) << n;
        EXPECT_EQ(frame.pixelColor(41, 21), QColor(Qt::white)) << n;
    }
}

// A lyric line of 300,000 characters and a long text watermark: every frame
// is drawn without a text bitmap larger than the frame.
TEST(FrameComposer, HugeTextsKeepMemoryBounded)
{
    TempDir dir;
    const QString picture = savePicture(dir, "p.png", Qt::white);
    TSlideshowFrameSettings s = baseSettings({picture});
    // 300000 copies of a single character after a zero timestamp, so the line shows from the first
    // frame.
    s.lyricLines = QStringList{"[000:00.00]" + QString(300000, QChar(0x6B4C))};
    s.lyricFont = blackFont(24);
    s.lyricPlace = {opTopLeft, 0, 0};
    s.text = QString(300000, QLatin1Char('w'));
    s.textFont = blackFont(24);
    s.textPlace = {opBottomLeft, 0, 0};
    TFrameComposer composer(std::move(s));
    composer.BeginSlot(0);
    QImage frame;
    for (int n = 1; n <= 3; ++n)
        composer.ComposeFrame(frame, n);
    // Text pixels in the top 24 rows and the bottom 24 rows show that both texts were drawn.
    EXPECT_GT(countOther(frame, QRect(0, 0, W, 24), Qt::white), 50);
    EXPECT_GT(countOther(frame, QRect(0, H - 24, W, 24), Qt::white), 50);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss is in kilobytes, so the bound is 300 MB; it measures the whole process,
    // earlier tests included.
    EXPECT_LT(usage.ru_maxrss, 300 * 1024) << "peak kilobytes";
}


// A slot's picture as the preview fitted it, when the file is unchanged; the
// picture as it is now otherwise.
TEST(FrameComposer, ASlotTakesThePreviewsFittedPictureOfTheSameFile)
{
    TempDir dir;
    const QString a = savePicture(dir, "a.png", Qt::blue);
    QImage decoded;
    // Decodes a.png and returns its checksum, which KeepFittedPicture ties to the kept image.
    const QString checksum = LoadPictureToFitPrefetched(a, decoded);
    QImage kept(W, H, QImage::Format_BGR888);
    kept.fill(Qt::yellow); // not what fitting a.png gives: tells where the slot's picture came from
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "changed" : "unchanged");
        // Records kept as a.png's fitted picture at the frame size under the checksum of the
        // unchanged file.
        KeepFittedPicture(a, checksum, QSize(W, H), kept);
        if (changed)
            savePicture(dir, "a.png", Qt::red);
        TFrameComposer composer(baseSettings({a}));
        composer.BeginSlot(0);
        QImage frame;
        composer.ComposeFrame(frame, 1);
        // Yellow can come only from the kept image; red means the file was read again.
        EXPECT_EQ(frame.pixelColor(5, 5), changed ? QColor(Qt::red) : QColor(Qt::yellow));
    }
}
