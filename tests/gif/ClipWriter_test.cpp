#include "gif/ClipWriter.h"

#include "gif/ClipFrameList.h"
#include "gif/ClipLzw.h"
#include "gif/ClipTestFrames.h"
#include "gif/GifPicture.h"
#include "support/ErrorOf.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <thread>

#include <sys/resource.h>

using namespace cliptest;

namespace {

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Fills a frame list and sets every frame's delay, as the clip maker does.
void Fill(TImgMView &view, const QList<QImage> &frames, int delay)
{
    for (const QImage &frame : frames)
        view.AppendImage(frame);
    for (int i = 0; i < view.ImageCount(); ++i)
        view.MIO().Params(i)->GifDelay = delay;
    view.MIO().CopyFirstFrameParams();
}

QList<QImage> FramesOf(const TImgMView &view)
{
    QList<QImage> frames;
    for (int i = 0; i < view.ImageCount(); ++i)
        frames.append(view.Image(i));
    return frames;
}

// A device that takes `limit` bytes and then refuses.
class ShortDevice : public QIODevice {
public:
    explicit ShortDevice(qint64 limit) : limit_(limit) { open(QIODevice::WriteOnly); }
    qint64 taken = 0;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 size) override
    {
        const qint64 n = std::min(size, limit_ - taken);
        if (n < size)
            setErrorString(QStringLiteral("No space left on device"));
        if (n <= 0)
            return -1;
        taken += n;
        return n;
    }

private:
    qint64 limit_;
};

} // namespace

TEST(ClipWriter, OnePixelClipIsByteExact)
{
    TempDir dir;
    TImgMView view;
    QImage black(1, 1, QImage::Format_BGR888);
    black.fill(Qt::black);
    Fill(view, {black}, 0x1234);
    ASSERT_TRUE(view.MIO().SaveToFile(dir.file("one.gif")));

    QByteArray expected("GIF89a\x01\x00\x01\x00\xF7\x00\x00", 13);
    for (int i = 0; i < 256; ++i) // a grey frame gets the grey ramp
        expected += QByteArray(3, char(i));
    expected += QByteArray("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    expected += QByteArray("\x21\xF9\x04\x08\x34\x12\x00\x00", 8);
    expected += QByteArray("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10);
    expected += QByteArray::fromHex("08040001040400");
    expected += QByteArray("\x21\xFE\x00\x3B", 4);
    EXPECT_EQ(ReadAll(dir.file("one.gif")).toHex(' ').toStdString(), expected.toHex(' ').toStdString());
}

TEST(ClipWriter, ThreeFrameClipLayout)
{
    TempDir dir;
    TImgMView view;
    Fill(view, {Photo(64, 48, 1), Photo(64, 48, 2), Photo(64, 48, 3)}, 7);
    ASSERT_TRUE(view.MIO().SaveToFile(dir.file("three.gif")));
    const QByteArray bytes = ReadAll(dir.file("three.gif"));
    const Layout layout = Walk(bytes);

    EXPECT_EQ(layout.header.left(6), "GIF89a");
    EXPECT_EQ(Word(bytes, 6), 64);
    EXPECT_EQ(Word(bytes, 8), 48);
    EXPECT_EQ(uint8_t(bytes[10]), 0xF7);
    EXPECT_EQ(layout.globalTable.size(), 768);
    ASSERT_TRUE(layout.complete);

    // loop, then (control, image) x 3, comment, trailer
    ASSERT_EQ(layout.blocks.size(), 1u + 6u + 2u);
    const Block &loop = layout.blocks[0];
    EXPECT_EQ(loop.offset, 13 + 768);
    EXPECT_EQ(bytes.mid(loop.offset, 19), QByteArray("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19));
    for (int i = 0; i < 3; ++i) {
        const Block &control = layout.blocks[size_t(1 + 2 * i)];
        const Block &image = layout.blocks[size_t(2 + 2 * i)];
        ASSERT_EQ(control.kind, 'X');
        EXPECT_EQ(control.label, 0xF9);
        EXPECT_EQ(uint8_t(control.head[0]), 0x08);
        EXPECT_EQ(Word(control.head, 1), 7);
        ASSERT_EQ(image.kind, 'I');
        EXPECT_EQ(uint8_t(image.head[8]), i == 0 ? 0x00 : 0x87);
        EXPECT_EQ(image.table.size(), i == 0 ? 0 : 768);
        EXPECT_EQ(uint8_t(image.data[0]), 8);
        for (size_t k = 0; k + 1 < image.subBlockSizes.size(); ++k)
            EXPECT_EQ(image.subBlockSizes[k], 254);
    }
    EXPECT_EQ(layout.blocks[7].label, 0xFE);
    EXPECT_EQ(bytes.right(4), QByteArray("\x21\xFE\x00\x3B", 4));
}

TEST(ClipWriter, TransparentPixelsTakeTheReservedLastEntry)
{
    TempDir dir;
    QImage frame = Photo(40, 30, 4).convertToFormat(QImage::Format_ARGB32);
    for (int x = 0; x < 40; ++x)
        frame.setPixel(x, 5, qRgba(10, 20, 30, x % 2 ? 0 : 200));
    QImage opaque = Photo(40, 30, 5).convertToFormat(QImage::Format_ARGB32); // alpha all 255
    TImgMView view;
    Fill(view, {frame, opaque}, 3);
    ASSERT_TRUE(view.MIO().SaveToFile(dir.file("alpha.gif")));
    const QByteArray bytes = ReadAll(dir.file("alpha.gif"));
    const Layout layout = Walk(bytes);
    ASSERT_EQ(layout.blocks.size(), 7u);

    const Block &control = layout.blocks[1];
    EXPECT_EQ(uint8_t(control.head[0]), 0x09); // disposal 2, transparent
    EXPECT_EQ(uint8_t(control.head[3]), 255);
    QBuffer data(const_cast<QByteArray *>(&layout.blocks[2].data));
    data.open(QIODevice::ReadOnly);
    std::vector<uint8_t> pixels(40 * 30);
    LzwDecode(data, 30, 40, pixels.data(), false);
    for (int x = 0; x < 40; ++x)
        EXPECT_EQ(pixels[5 * 40 + x], 255) << x;
    for (int i = 0; i < 40 * 30; ++i)
        if (i / 40 != 5) {
            ASSERT_LT(pixels[size_t(i)], 255) << i;
        }

    // The all-opaque frame is written as if it had no alpha channel.
    EXPECT_EQ(uint8_t(layout.blocks[3].head[0]), 0x08);
}

namespace {

// A 24-bit frame of one row per text: "R" red, "G" green, "B" blue, "D" dark
// blue-grey (10, 20, 30), "O" orange (200, 100, 50).
QImage Pixels(const QStringList &rows)
{
    QImage image(int(rows[0].size()), int(rows.size()), QImage::Format_BGR888);
    const QHash<QChar, QRgb> colours = {
        {'R', qRgb(255, 0, 0)}, {'G', qRgb(0, 255, 0)},     {'B', qRgb(0, 0, 255)},
        {'D', qRgb(10, 20, 30)}, {'O', qRgb(200, 100, 50)},
    };
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, colours.value(rows[y][x]));
    return image;
}

QByteArray Hex(const char *text) { return QByteArray::fromHex(text); }

// A colour table of 2^bits entries: the given colours, then black.
QByteArray Table(const char *colours, int bits)
{
    QByteArray table = Hex(colours);
    return table + QByteArray((3 << bits) - table.size(), '\0');
}

const QByteArray LoopForEver = Hex("21 FF 0B") + "NETSCAPE2.0" + Hex("03 01 00 00 00");

struct Saved {
    QByteArray file;   // SaveToFile
    QByteArray stream; // SaveFramesToStream
};

Saved Save(const QList<QImage> &frames, const std::function<void(TIOParamsVals &, int)> &setUp)
{
    TImgMView view;
    for (const QImage &frame : frames)
        view.AppendImage(frame);
    for (int i = 0; i < view.ImageCount(); ++i)
        setUp(*view.MIO().Params(i), i);
    Saved saved;
    TempDir dir;
    if (!view.MIO().SaveToFile(dir.file("clip.gif")))
        return saved;
    saved.file = ReadAll(dir.file("clip.gif"));
    QBuffer buffer(&saved.stream);
    buffer.open(QIODevice::WriteOnly);
    view.MIO().SaveFramesToStream(buffer);
    return saved;
}

} // namespace

// Small clips whose every byte is worked out by hand from the clip layout
// and the LZW code stream (and read back by giflib and gifsicle when they
// were written down). SaveFramesToStream writes the frames; SaveToFile also
// puts the loop block after the global table and makes the version 89a.
TEST(ClipWriter, SmallClipsByteForByte)
{
    struct Case {
        const char *name;
        QList<QImage> frames;
        std::function<void(TIOParamsVals &, int)> setUp;
        const char *streamVersion; // the first 6 bytes SaveFramesToStream writes
        QByteArray head;           // screen descriptor and global table
        QByteArray frameBlocks;    // control extensions, images and the comment
        bool fileLoops = true;     // SaveToFile adds the loop block (only to a GIF)
    };
    const Case cases[] = {
        {"one frame of version 87a: the loop block makes the file 89a",
         {Pixels({"RB"})},
         [](TIOParamsVals &p, int) {
             p.GifVersion = "GIF87a";
             p.GifDelay = 10;
         },
         "GIF87a",
         // 2 x 1, 256 colours, background black: not among the frame's own -> 0xFF
         Hex("02 00 01 00 F7 FF 00") + Table("FF0000 0000FF", 8),
         // disposal 2, delay 10, transparent black -> 0xFF; codes 256 0 1 257 of 9 bits
         Hex("21 F9 04 08 0A 00 FF 00") + Hex("2C 0000 0000 0200 0100 00") + Hex("08 05 00 01 04 08 08 00") +
             Hex("21 FE 00")},
        {"two frames of 4 colours, interlaced, offset, transparent, with comments",
         {Pixels({"RG", "BR", "GG"}), Pixels({"DO", "OO"})},
         [](TIOParamsVals &p, int i) {
             p.BitsPerSample = 2;
             p.GifVersion = "GIF87a";
             p.GifLeft = 3;
             p.GifTop = 70000; // 0x11170: the low 16 bits are kept
             p.GifInterlaced = true;
             p.GifDisposal = 1;
             p.GifDelay = 10 + i;
             p.GifBackground = qRgb(0, 0, 255);
             p.GifComments = {QStringLiteral("ab"), QString(), QString(256, 'x'), QString(300, 'c')};
             if (i == 1) {
                 p.GifTransparent = true;
                 p.GifTranspColor = qRgb(200, 100, 50);
             }
         },
         "GIF89a", // made 89a by the insertion of the second frame
         // 2 x 3, table of 4 (packed 0x91), background blue = index 2
         Hex("02 00 03 00 91 02 00") + Table("FF0000 00FF00 0000FF", 2),
         // frame 0: disposal 1; rows 0, 2, 1: 0 1, 1 1, 2 0 -> codes 4 0 1 7 | 2 0 5 (3 bits, then 4)
         Hex("21 F9 04 04 0A 00 FF 00") + Hex("2C 0300 7011 0200 0300 40") + Hex("02 03 44 2E 50 00") +
             // frame 1: transparent orange = index 1; local table of 4; 0 1, 1 1 -> codes 4 0 1 7 | 5
             Hex("21 F9 04 05 0B 00 01 00") + Hex("2C 0300 7011 0200 0200 C1") + Table("0A141E C86432", 2) +
             Hex("02 02 44 5E 00") +
             // the comment: "ab", the 44 characters 300 leaves modulo 256; empty and 256 long lines left out
             Hex("21 FE 02") + "ab" + char(44) + QByteArray(44, 'c') + Hex("00")},
        {"one bit: two colours make a black and white frame, three keep 8 bits",
         {Pixels({"RB"}), Pixels({"RGB"})},
         [](TIOParamsVals &p, int i) {
             p.BitsPerSample = 1;
             p.GifDelay = 10 + i;
         },
         "GIF89a",
         // black and white; background and transparent black = the nearest entry 0
         Hex("02 00 01 00 80 00 00") + Hex("000000 FFFFFF"),
         // frame 0: blue is the darker -> 1 0; codes 4 1 0 5
         Hex("21 F9 04 08 0A 00 00 00") + Hex("2C 0000 0000 0200 0100 00") + Hex("02 02 0C 0A 00") +
             // frame 1: its own three colours in a local table of 256; codes 256 0 1 2 257
             Hex("21 F9 04 08 0B 00 FF 00") + Hex("2C 0000 0000 0300 0100 87") + Table("FF0000 00FF00 0000FF", 8) +
             Hex("08 06 00 01 04 10 10 10 00") + Hex("21 FE 00")},
        {"a frame with transparent pixels takes the last entry for them",
         {[] {
             QImage frame(2, 1, QImage::Format_ARGB32);
             frame.setPixel(0, 0, qRgba(255, 0, 0, 255));
             frame.setPixel(1, 0, qRgba(255, 0, 0, 0));
             return frame;
         }()},
         [](TIOParamsVals &p, int) { p.GifDelay = 10; },
         "GIF89a",
         Hex("02 00 01 00 F7 FF 00") + Table("FF0000", 8),
         // transparent, index 255; codes 256 0 255 257
         Hex("21 F9 04 09 0A 00 FF 00") + Hex("2C 0000 0000 0200 0100 00") + Hex("08 05 00 01 FC 0B 08 00") +
             Hex("21 FE 00")},
        {"a version without the GIF signature: no frame is added to it, no loop block",
         {Pixels({"RB"}), Pixels({"GG"})},
         [](TIOParamsVals &p, int) {
             p.GifVersion = "XYZ87a";
             p.GifDelay = 10;
         },
         "XYZ87a",
         Hex("02 00 01 00 F7 FF 00") + Table("FF0000 0000FF", 8),
         Hex("21 F9 04 08 0A 00 FF 00") + Hex("2C 0000 0000 0200 0100 00") + Hex("08 05 00 01 04 08 08 00") +
             Hex("21 FE 00"),
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Saved saved = Save(c.frames, c.setUp);
        const QByteArray stream = c.streamVersion + c.head + c.frameBlocks + ';';
        const QByteArray file = c.fileLoops ? "GIF89a" + c.head + LoopForEver + c.frameBlocks + ';' : stream;
        EXPECT_EQ(saved.stream.toHex(' ').toStdString(), stream.toHex(' ').toStdString());
        EXPECT_EQ(saved.file.toHex(' ').toStdString(), file.toHex(' ').toStdString());
    }
}

TEST(ClipWriter, ParameterRecordsFollowTheFrameList)
{
    TImgMView view;
    TImgMIO &mio = view.MIO();
    EXPECT_EQ(mio.AttachedMView(), &view);
    EXPECT_EQ(mio.Params(0), nullptr);
    view.AppendImage(Stripes(4, 4, 2));
    view.AppendImage(Stripes(4, 4, 3));
    ASSERT_EQ(mio.ParamsCount(), 2);
    EXPECT_EQ(mio.Params(-1), nullptr);
    EXPECT_EQ(mio.Params(2), nullptr);
    mio.Params(0)->GifDelay = 5;
    mio.Params(1)->GifDelay = 6;

    view.InsertImage(1, Stripes(4, 4, 4)); // takes the values of the frame now at 1
    EXPECT_EQ(mio.Params(1)->GifDelay, 6);
    view.AppendImage(Stripes(4, 4, 5)); // of the last frame
    EXPECT_EQ(mio.Params(3)->GifDelay, 6);
    mio.Params(3)->GifDelay = 9;
    view.MoveImage(3, 0);
    EXPECT_EQ(mio.Params(0)->GifDelay, 9);
    view.SwapImages(0, 1);
    EXPECT_EQ(mio.Params(0)->GifDelay, 5);
    EXPECT_EQ(mio.Params(1)->GifDelay, 9);
    view.DeleteImage(1);
    EXPECT_EQ(mio.ParamsCount(), 3);
    EXPECT_EQ(mio.Params(1)->GifDelay, 6);

    mio.Params(0)->GifComments = {QStringLiteral("a")};
    mio.CopyFirstFrameParams();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(mio.Params(i)->GifDelay, 5);
        EXPECT_EQ(mio.Params(i)->GifComments, QStringList{QStringLiteral("a")});
    }
}

TEST(ClipWriter, ProgressAndFinishAreReportedForEveryEnd)
{
    TempDir dir;
    TImgMView view;
    Fill(view, {Stripes(8, 8, 3), Stripes(8, 8, 4), Stripes(8, 8, 5)}, 1);
    std::vector<int> progress;
    int finished = 0;
    view.MIO().OnProgress = [&](TImgMIO *, int percent) { progress.push_back(percent); };
    view.MIO().OnFinishWork = [&](TImgMIO *) { ++finished; };
    view.MIO().CancelRequested = true; // cleared by the save
    EXPECT_TRUE(view.MIO().SaveToFile(dir.file("p.gif")));
    EXPECT_EQ(progress, (std::vector<int>{0, 33, 66, 100}));
    EXPECT_EQ(finished, 1);

    // An empty list makes an empty file and still finishes.
    TImgMView empty;
    empty.MIO().OnFinishWork = [&](TImgMIO *) { ++finished; };
    EXPECT_TRUE(empty.MIO().SaveToFile(dir.file("empty.gif")));
    EXPECT_TRUE(QFile::exists(dir.file("empty.gif")));
    EXPECT_EQ(ReadAll(dir.file("empty.gif")).size(), 0);
    EXPECT_EQ(finished, 2);
}

TEST(ClipWriter, ACancelLeavesNoFileOrTheOldOne)
{
    for (int cancelAfter : {0, 1, 3}) {
        SCOPED_TRACE(cancelAfter);
        TempDir dir;
        TImgMView view;
        Fill(view, {Photo(30, 20, 1), Photo(30, 20, 2), Photo(30, 20, 3), Photo(30, 20, 4), Photo(30, 20, 5)}, 4);
        int finished = 0;
        int frames = 0;
        view.MIO().OnProgress = [&](TImgMIO *mio, int percent) {
            if (percent < 100 && frames++ == cancelAfter)
                mio->CancelRequested = true;
        };
        view.MIO().OnFinishWork = [&](TImgMIO *) { ++finished; };

        EXPECT_FALSE(view.MIO().SaveToFile(dir.file("new.gif")));
        EXPECT_FALSE(QFile::exists(dir.file("new.gif")));

        const QByteArray old("GIF89a old clip");
        QFile file(dir.file("old.gif"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old);
        file.close();
        frames = 0;
        EXPECT_FALSE(view.MIO().SaveToFile(dir.file("old.gif")));
        EXPECT_EQ(ReadAll(dir.file("old.gif")), old);
        EXPECT_EQ(finished, 2);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1); // no temporary file left
    }
}

TEST(ClipWriter, ACancelFromAnotherThreadNeverLeavesAPartialClip)
{
    TempDir dir;
    TImgMView view;
    QList<QImage> frames;
    for (int i = 0; i < 12; ++i)
        frames.append(Photo(160, 120, unsigned(i)));
    Fill(view, frames, 2);
    const QString path = dir.file("clip.gif");
    for (int delayMs : {0, 2, 10, 30}) {
        SCOPED_TRACE(delayMs);
        QFile::remove(path);
        bool saved = false;
        std::thread saver([&] { saved = view.MIO().SaveToFile(path); });
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        view.MIO().CancelRequested = true;
        saver.join();
        if (saved) {
            const Layout layout = Walk(ReadAll(path));
            EXPECT_TRUE(layout.complete);
            EXPECT_EQ(layout.blocks.size(), 1u + 2u * 12 + 2u);
        } else {
            EXPECT_FALSE(QFile::exists(path));
        }
    }
}

TEST(ClipWriter, TheSaveWorksOnTheFramesItStartedWith)
{
    TempDir dir;
    TImgMView view;
    Fill(view, {Stripes(8, 8, 3), Stripes(8, 8, 4), Stripes(8, 8, 5)}, 1);
    TImgMView untouched;
    Fill(untouched, FramesOf(view), 1);
    ASSERT_TRUE(untouched.MIO().SaveToFile(dir.file("untouched.gif")));
    view.MIO().OnProgress = [&](TImgMIO *mio, int percent) {
        if (percent == 0) { // the list changes while the save runs
            view.DeleteImage(2);
            view.AppendImage(Photo(50, 50, 1));
            mio->Params(1)->GifDelay = 99;
        }
    };
    ASSERT_TRUE(view.MIO().SaveToFile(dir.file("s.gif")));
    EXPECT_TRUE(ReadAll(dir.file("s.gif")) == ReadAll(dir.file("untouched.gif")));
}

TEST(ClipWriter, AShortWriteRaises)
{
    TImgMView view;
    Fill(view, {Photo(64, 48, 1), Photo(64, 48, 2)}, 1);
    QByteArray full;
    QBuffer buffer(&full);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(view.MIO().SaveFramesToStream(buffer));
    for (qint64 limit : {qint64(0), qint64(100), full.size() / 2, full.size() - 1}) {
        SCOPED_TRACE(limit);
        ShortDevice device(limit);
        const QString error = ErrorOf([&] { view.MIO().SaveFramesToStream(device); });
        EXPECT_TRUE(error.startsWith(QStringLiteral("文件保存失败!"))) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("No space left on device"))) << error.toStdString();
        EXPECT_FALSE(view.MIO().CancelRequested);
    }

    TempDir dir;
    const QString missing = dir.file("no/such/folder/clip.gif");
    const QString error = ErrorOf([&] { view.MIO().SaveToFile(missing); });
    EXPECT_TRUE(error.startsWith(QStringLiteral("文件保存失败!\r\n") + missing)) << error.toStdString();
}

TEST(ClipWriter, AFileThatStopsGrowingNamesTheSystemsReason)
{
    // The disk fills part-way through a write: the write comes back short
    // without an error of its own, and the message must still say why.
    TImgMView view;
    Fill(view, {Photo(64, 48, 1), Photo(64, 48, 2)}, 1);
    TGIFPicture picture;
    picture.AppendFrame(Photo(64, 48, 3));
    TempDir dir;
    const struct {
        const char *name;
        std::function<void(const QString &)> save;
    } writers[] = {
        {"clip.gif", [&](const QString &path) { view.MIO().SaveToFile(path); }},
        {"picture.gif", [&](const QString &path) { picture.SaveToFile(path); }},
    };
    for (const auto &writer : writers) {
        const QString path = dir.file(writer.name);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 1000;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const QString error = ErrorOf([&] { writer.save(path); });
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_TRUE(error.startsWith(QStringLiteral("文件保存失败!\r\n") + path)) << error.toStdString();
        EXPECT_TRUE(error.endsWith(QString::fromLocal8Bit(strerror(EFBIG)))) << error.toStdString();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList()) << writer.name;
    }
}

TEST(ClipWriter, CommentLinesThatWouldEndTheBlockAreLeftOut)
{
    TempDir dir;
    TImgMView view;
    Fill(view, {Stripes(4, 4, 2)}, 0);
    view.MIO().Params(0)->GifComments = {QString(), QStringLiteral("ok"), QString(256, 'x'), QString(300, 'y'),
                                         QStringLiteral("青禾")};
    ASSERT_TRUE(view.MIO().SaveToFile(dir.file("c.gif")));
    const QByteArray bytes = ReadAll(dir.file("c.gif"));
    const QByteArray expected = QByteArray("\x21\xFE\x02ok\x2C", 6) + QByteArray(44, 'y') + char(6)
        + QStringLiteral("青禾").toUtf8() + QByteArray("\x00\x3B", 2);
    EXPECT_TRUE(bytes.endsWith(expected)) << bytes.right(expected.size()).toHex(' ').toStdString();
}

TEST(ClipWriter, ASaveOnTheGuiThreadKeepsEventsFlowing)
{
    // Held-frame and water clips are saved on the GUI thread: its events
    // (here a timer standing in for the stop command) run during the save.
    TempDir dir;
    TImgMView view;
    QList<QImage> frames;
    for (int i = 0; i < 40; ++i)
        frames.append(Photo(320, 240, unsigned(i)));
    Fill(view, frames, 2);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks == 2)
            view.MIO().CancelRequested = true;
    });
    timer.start(0);
    EXPECT_FALSE(view.MIO().SaveToFile(dir.file("gui.gif")));
    EXPECT_GE(ticks, 2);
    EXPECT_FALSE(QFile::exists(dir.file("gui.gif")));
}

namespace {

std::atomic<int> g_encodes{0};

// The clip codec, counting its frames; each instance is a compressor of its own.
template <int N>
void CountedLzw(QIODevice &stream, int height, int width, bool interlaced, const uint8_t *pixels, int bits)
{
    ++g_encodes;
    LzwEncode(stream, height, width, interlaced, pixels, bits);
}

} // namespace

// A frame equal to an earlier one with the same record (the same picture
// shared or copied) is encoded once; the file is byte for byte the one a
// run that encodes every frame writes. The first frame serves later ones
// unless one bit per pixel makes it differ from them; a changed delay
// is a different record.
TEST(ClipWriter, EqualFramesAreEncodedOnceWithTheSameBytes)
{
    const QImage a = Photo(40, 30, 1), b = Photo(40, 30, 2);
    const QList<QImage> frames{a, b, a.copy(), b, b.copy(), a};
    constexpr TGifCompressor kEach[] = {&CountedLzw<1>, &CountedLzw<2>, &CountedLzw<3>,
                                        &CountedLzw<4>, &CountedLzw<5>, &CountedLzw<6>};
    struct Case {
        int bits;
        int encodes;
    };
    for (const Case c : {Case{8, 3}, Case{1, 4}}) {
        TempDir dir;
        auto save = [&](bool oneCompressor, const QString &name) {
            TImgMView view;
            Fill(view, frames, 5);
            for (int i = 0; i < view.ImageCount(); ++i) {
                TIOParamsVals *params = view.MIO().Params(i);
                params->BitsPerSample = c.bits;
                params->GifCompressor = oneCompressor ? &CountedLzw<0> : kEach[i];
            }
            view.MIO().Params(5)->GifDelay = 6;
            g_encodes = 0;
            EXPECT_TRUE(view.MIO().SaveToFile(dir.file(name)));
            return g_encodes.load();
        };
        EXPECT_EQ(save(true, "reused.gif"), c.encodes) << c.bits << " bits";
        EXPECT_EQ(save(false, "each.gif"), frames.size()) << c.bits << " bits";
        const QByteArray reused = ReadAll(dir.file("reused.gif"));
        EXPECT_GT(reused.size(), 1000);
        EXPECT_TRUE(reused == ReadAll(dir.file("each.gif"))) << c.bits << " bits: the files differ";
    }
}
