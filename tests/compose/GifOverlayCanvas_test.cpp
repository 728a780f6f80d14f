// An animated GIF mask or watermark drawn on its canvas, frame after frame,
// is pixel for pixel what reading each frame whole through the picture
// reader and stretching it to the drawn size gives: frames covering part of
// the screen or reaching past it, every disposal, transparent colours kept
// or inherited, tables of their own, interlacing, indices past the table,
// on every road of the stretch. Files the reader treats its own way are left
// to it.

#include "compose/GifOverlayCanvas.h"

#include "compose/FrameComposer.h"
#include "compose/OverlayFrames.h"
#include "compose/PictureFit.h"
#include "gif/GifFixtures.h"
#include "gif/GifLzwEncoder.h"
#include "platform/PictureReader.h"
#include "support/PeakMemory.h"
#include "support/TempDir.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

// Image data of minimum code size `bits` (2..8) for indices below 1 << bits:
// a clear code before every second pixel keeps every code bits + 1 wide.
QByteArray CodedImageData(int bits, const QByteArray &indices)
{
    const int clear = 1 << bits;
    std::vector<std::pair<int, int>> codes;
    for (qsizetype i = 0; i < indices.size(); ++i) {
        if (i % 2 == 0)
            codes.emplace_back(clear, bits + 1);
        codes.emplace_back(uint8_t(indices[i]), bits + 1);
    }
    codes.emplace_back(clear + 1, bits + 1);
    return char(bits) + SubBlocks(PackCodes(codes));
}

QByteArray RandomColors(QRandomGenerator &random, int count)
{
    QByteArray table;
    for (int i = 0; i < 3 * count; ++i)
        table += char(random.bounded(256));
    return table;
}

// The bits of a table of `count` colours (2 << bits of them).
int TableBits(int count)
{
    int bits = 0;
    while ((2 << bits) < count)
        ++bits;
    return bits;
}

struct RandomGif {
    QByteArray bytes;
    QSize screen;
    int frames = 0;
};

// A GIF with what the reader composes in its own particular ways: frames
// placed anywhere (past the screen, wholly off it), no, one or two control
// blocks with any disposal and transparent colours inside and past the
// table, tables of their own, interlacing, indices past the table, a
// background colour inside and past the global table.
RandomGif MakeRandomGif(QRandomGenerator &random, QSize largest)
{
    RandomGif gif;
    gif.screen = QSize(1 + random.bounded(largest.width()), 1 + random.bounded(largest.height()));
    const int w = gif.screen.width(), h = gif.screen.height();
    const bool global = random.bounded(100) < 92;
    const int globalCount = global ? 2 << random.bounded(4) : 0;
    gif.bytes = "GIF89a" + Le16(w) + Le16(h) + char(global ? 0x80 | TableBits(globalCount) : 0) +
                char(random.bounded(globalCount + 3)) + char(0) + RandomColors(random, globalCount);
    gif.frames = 1 + random.bounded(7);
    for (int f = 0; f < gif.frames; ++f) {
        const bool local = !global || random.bounded(100) < 25;
        const int count = local ? 2 << random.bounded(4) : globalCount;
        const int controls = random.bounded(100) < 15 ? 0 : random.bounded(100) < 90 ? 1 : 2;
        for (int c = 0; c < controls; ++c) {
            const int disposal = random.bounded(100) < 88 ? random.bounded(4) : 4 + random.bounded(4);
            const int key = random.bounded(2) ? random.bounded(count + 2) : -1;
            gif.bytes += GraphicControl(5, disposal, key);
        }
        // Mostly inside, at times reaching past the screen or wholly off it.
        const int left = random.bounded(w + (random.bounded(4) == 0 ? 4 : 0));
        const int top = random.bounded(h + (random.bounded(4) == 0 ? 4 : 0));
        const int width = 1 + random.bounded(random.bounded(3) == 0 ? w + 5 : std::max(1, w - left));
        const int height = 1 + random.bounded(random.bounded(3) == 0 ? h + 5 : std::max(1, h - top));
        const bool interlaced = random.bounded(4) == 0;
        gif.bytes += ',' + Le16(left) + Le16(top) + Le16(width) + Le16(height) +
                     char((local ? 0x80 | TableBits(count) : 0) | (interlaced ? 0x40 : 0));
        if (local)
            gif.bytes += RandomColors(random, count);
        // Indices past the table now and then; else, at times, the data as
        // the codec's encoder writes it (string codes, growing code widths).
        const int bits = std::max(2, TableBits(count + 2) + 1);
        const bool pastTable = random.bounded(5) == 0;
        const int values = std::min(1 << bits, pastTable ? count + 2 : count);
        QByteArray indices(qsizetype(width) * height, '\0');
        for (char &index : indices)
            index = char(random.bounded(values));
        if (!pastTable && random.bounded(2) == 0) {
            GifWriteStream data;
            EncodeFrame(data, TableBits(count) + 1, count, reinterpret_cast<const uint8_t *>(indices.constData()),
                        interlaced, height, width);
            gif.bytes += data.Bytes();
        } else {
            gif.bytes += CodedImageData(std::min(bits, 8), indices);
        }
        // Blocks the reader passes over.
        if (random.bounded(6) == 0)
            gif.bytes += QByteArray("\x21\xFE\x03" "abc" "\x00", 7);
    }
    gif.bytes += ';';
    return gif;
}

// Each frame as the picture reader reads it, stretched as the composer
// stretched the frames it read whole.
QList<QImage> ReadWhole(const QString &path, int count, QSize drawn)
{
    QList<QImage> frames;
    PictureReader reader(path);
    for (int k = 0; k < count; ++k) {
        float dpi = 0;
        QImage frame = reader.readFrame(k, dpi);
        if (frame.size() != drawn)
            StretchBitmap(frame, drawn.width(), drawn.height());
        frames << frame;
    }
    return frames;
}

// Drawn sizes that take every road of the stretch.
QList<QSize> DrawnSizes(QSize screen)
{
    const int w = screen.width(), h = screen.height();
    return {screen,
            {2 * w + 1, h + 3},
            {std::max(1, w / 2 - 1), h},
            {std::max(1, 3 * w / 4), std::max(1, 2 * h / 3)},
            {w + 2, std::max(1, h / 3 - 1)},
            {std::max(1, w / 3), std::max(1, h / 3)}};
}

} // namespace

TEST(GifOverlayCanvas, FramesAreThoseReadWholeAndStretched)
{
    TempDir dir;
    QRandomGenerator random(2024);
    int files = 0, onCanvas = 0;
    for (int n = 0; n < 400; ++n) {
        const RandomGif gif = MakeRandomGif(random, {24, 20});
        const QString path = dir.write(QStringLiteral("random%1.gif").arg(n), gif.bytes);
        ++files;
        for (const QSize &drawn : DrawnSizes(gif.screen)) {
            SCOPED_TRACE(QStringLiteral("gif %1, %2 × %3 drawn %4 × %5")
                             .arg(n)
                             .arg(gif.screen.width())
                             .arg(gif.screen.height())
                             .arg(drawn.width())
                             .arg(drawn.height())
                             .toStdString());
            std::unique_ptr<TGifOverlayCanvas> canvas =
                TGifOverlayCanvas::Open(path, gif.frames, [drawn](QSize) { return drawn; });
            if (!canvas)
                break;
            if (drawn == gif.screen)
                ++onCanvas;
            const QList<QImage> expected = ReadWhole(path, gif.frames, drawn);
            for (int round = 0; round < 2; ++round)
                for (int k = 0; k < gif.frames; ++k) {
                    ASSERT_TRUE(canvas->Show(k)) << k;
                    ASSERT_EQ(canvas->Drawn(), expected[k]) << "round " << round << ", frame " << k;
                }
        }
    }
    // The files the reader composes its own way are few.
    EXPECT_GE(onCanvas, files * 2 / 3);
}

TEST(GifOverlayCanvas, FilesTheReaderComposesItsOwnWayAreNotTaken)
{
    TempDir dir;
    const QByteArray data = PlainImageData(QByteArray(4, '\1'));
    const QByteArray frame = ImageDescriptor(0, 0, 2, 2) + data;
    const struct {
        const char *name;
        QByteArray bytes;
        int frames;
    } cases[] = {
        {"a first frame without a transparent colour and with a table of its own",
         GifStart(4, 2, 4) + ImageDescriptor(0, 0, 2, 2, false, 4) + data + frame + ';', 2},
        {"a frame without any table",
         GifStart(4, 2) + GraphicControl(5, 0, 0) + ImageDescriptor(0, 0, 2, 2, false, 4) + data + frame + ';', 2},
        {"a first frame over the screen taken back with disposal 3",
         GifStart(2, 2, 4) + GraphicControl(5, 3) + frame + frame + ';', 2},
        {"an interlaced frame showing 3 rows",
         GifStart(4, 3, 4) + frame + ImageDescriptor(0, 0, 1, 5, true) + PlainImageData(QByteArray(5, '\1')) + ';', 2},
        {"fewer frames than asked for", GifStart(4, 2, 4) + frame + ';', 2},
        {"a screen without width", GifStart(0, 2, 4) + frame + frame + ';', 2},
        {"a byte between the frames", GifStart(4, 2, 4) + frame + char(0) + frame + ';', 2},
        {"a lower-case signature", "gif89a" + GifStart(4, 2, 4).mid(6) + frame + frame + ';', 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.write("odd.gif", c.bytes);
        EXPECT_EQ(TGifOverlayCanvas::Open(path, c.frames, [](QSize screen) { return screen; }), nullptr);
    }
    // The same file, plain, is taken.
    const QString plain = dir.write("plain.gif", GifStart(4, 2, 4) + frame + frame + ';');
    EXPECT_NE(TGifOverlayCanvas::Open(plain, 2, [](QSize screen) { return screen; }), nullptr);
}

TEST(GifOverlayCanvas, AFrameWithDamagedDataIsLeftToTheReaderFromThereOn)
{
    TempDir dir;
    const QSize screen(6, 4);
    const QByteArray whole = PlainImageData(QByteArray(8, '\2'));
    const struct {
        const char *name;
        QByteArray data;
    } cases[] = {
        {"data that ends before the frame does", PlainImageData(QByteArray(5, '\2'))},
        {"a code past the table", char(2) + SubBlocks(PackCodes({{4, 3}, {1, 3}, {7, 3}, {2, 3}, {1, 3}, {5, 3}}))},
        {"a code past the table right after a clear code",
         char(2) + SubBlocks(PackCodes({{4, 3}, {6, 3}, {1, 3}, {2, 3}, {1, 3}, {5, 3}}))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = GifStart(screen.width(), screen.height(), 4);
        for (int f = 0; f < 4; ++f)
            bytes += GraphicControl(5, 1) + ImageDescriptor(f, f % 2, 4, 2) + (f == 2 ? c.data : whole);
        const QString path = dir.write("damaged.gif", bytes + ';');
        const QSize drawn(15, 9);
        const QList<QImage> expected = ReadWhole(path, 4, drawn);

        std::unique_ptr<TGifOverlayCanvas> canvas = TGifOverlayCanvas::Open(path, 4, [drawn](QSize) { return drawn; });
        ASSERT_NE(canvas, nullptr);
        EXPECT_TRUE(canvas->Show(0));
        EXPECT_TRUE(canvas->Show(1));
        EXPECT_FALSE(canvas->Show(2));

        TOverlayFrames frames(path, 4, [drawn](QSize) { return drawn; });
        for (int n = 0; n < 10; ++n) {
            EXPECT_EQ(frames.Next(), expected[n % 4]) << n;
            EXPECT_EQ(frames.OnCanvas(), n < 2) << n;
        }
    }
}

TEST(GifOverlayCanvas, TheComposerDrawsAnimatedMasksAndWatermarksAsReadWhole)
{
    // A 400 × 300 screen: frames covering part of it, reaching past it,
    // every disposal, transparent colours; the mask shrinks to less than
    // half, the watermark keeps its size or shrinks.
    TempDir dir;
    QByteArray gif = GifStart(400, 300, 4);
    gif[11] = 1;
    const auto filled = [](int width, int height, int first, int second) {
        QByteArray indices(qsizetype(width) * height, char(first));
        for (qsizetype i = 0; i < indices.size(); i += 7)
            indices[i] = char(second);
        return indices;
    };
    gif += GraphicControl(5, 1) + ImageDescriptor(20, 10, 300, 200) + PlainImageData(filled(300, 200, 0, 2));
    gif += GraphicControl(5, 2, 3) + ImageDescriptor(350, 250, 120, 90) + PlainImageData(filled(120, 90, 2, 3));
    gif += GraphicControl(5, 3) + ImageDescriptor(100, 120, 60, 40) + PlainImageData(filled(60, 40, 3, 0));
    gif += GraphicControl(5, 2) + ImageDescriptor(0, 280, 400, 40) + PlainImageData(filled(400, 40, 2, 1));
    gif += GraphicControl(5, 0, 0) + ImageDescriptor(390, 0, 30, 30, true) + PlainImageData(filled(30, 30, 0, 1));
    const int frames = 5;
    const QString mark = dir.write("mark.gif", gif + ';');
    QImage white(160, 120, QImage::Format_RGB32);
    white.fill(Qt::white);
    const QString picture = dir.file("white.png");
    ASSERT_TRUE(white.save(picture));
    QImage fitted = white.convertToFormat(QImage::Format_BGR888);
    FitBitmapToFrame(fitted, 160, 120);

    for (const int percent : {100, 30}) {
        SCOPED_TRACE(percent);
        TSlideshowFrameSettings s;
        s.frameSize = QSize(160, 120);
        s.frameTime = 100000;
        s.pictures = {picture};
        s.watermarkPath = mark;
        s.watermarkFrameCount = frames;
        s.watermarkScalePercent = percent;
        s.watermarkPlace = {opBottomRight, 0, 0};
        s.useMask = true;
        s.maskPath = mark;
        s.maskFrameCount = frames;
        TFrameComposer composer(s);
        composer.BeginSlot(0);
        const QList<QImage> masks = ReadWhole(mark, frames, s.frameSize);
        const QList<QImage> marks = ReadWhole(mark, frames, ScaledSize(QSize(400, 300), percent / 100.0));
        QImage frame;
        for (int n = 1; n <= 2 * frames + 1; ++n) {
            const int k = (n - 1) % frames;
            QImage expected = fitted;
            ComposeOverlays(expected, {OverlayLayer::Mask(masks[k]), OverlayLayer::Bitmap(marks[k], s.watermarkPlace)});
            composer.ComposeFrame(frame, n);
            ASSERT_EQ(frame, expected) << n;
        }
    }
}

TEST(GifOverlayCanvas, ALargeScreenKeepsWhatItsFramesTouched)
{
    // A 4 × 4 dot moving over an 8000 × 8000 screen, 4 KB of file: reading
    // its frames whole takes a quarter of a gigabyte each.
    TempDir dir;
    QByteArray bytes = GifStart(8000, 8000, 4);
    const int frames = 60;
    for (int f = 0; f < frames; ++f)
        bytes += GraphicControl(4, 2) + ImageDescriptor(131 * f, 127 * f, 4, 4) + PlainImageData(QByteArray(16, '\1'));
    const QString path = dir.write("large.gif", bytes + ';');
    ASSERT_LT(bytes.size(), 4200);

    // The screen keeps the tiles under the dot, however far it went.
    for (const QSize drawn : {QSize(320, 240), QSize(200, 7000)}) {
        SCOPED_TRACE(drawn.width());
        std::unique_ptr<TGifOverlayCanvas> canvas =
            TGifOverlayCanvas::Open(path, frames, [drawn](QSize) { return drawn; });
        ASSERT_NE(canvas, nullptr);
        for (int k = 0; k < 2 * frames; ++k) {
            ASSERT_TRUE(canvas->Show(k % frames));
            EXPECT_LE(canvas->HeldScreenBytes(), 4 * 3 * TScreenPixels::TileSide * TScreenPixels::TileSide);
        }
        EXPECT_EQ(canvas->Drawn().size(), drawn);
    }

    // A run with it as the mask and as a watermark of 4 %.
    QImage white(320, 240, QImage::Format_RGB32);
    white.fill(Qt::white);
    const QString picture = dir.file("white.png");
    ASSERT_TRUE(white.save(picture));
    const long peakKb = PeakGrowthKb([&] {
        TSlideshowFrameSettings s;
        s.frameSize = QSize(320, 240);
        s.frameTime = 100000;
        s.pictures = {picture};
        s.useMask = true;
        s.maskPath = path;
        s.maskFrameCount = frames;
        s.watermarkPath = path;
        s.watermarkFrameCount = frames;
        s.watermarkScalePercent = 4;
        s.watermarkPlace = {opTopLeft, 0, 0};
        TFrameComposer composer(s);
        composer.BeginSlot(0);
        QImage frame;
        for (int n = 1; n <= 2 * frames; ++n)
            composer.ComposeFrame(frame, n);
        EXPECT_EQ(frame.size(), s.frameSize);
    });
    EXPECT_LT(peakKb, 64 * 1024);
}
