#include "gif/ClipWriter.h"

#include "gif/ClipFrameList.h"
#include "gif/ClipTestFrames.h"
#include "gif/GifPicture.h"
#include "support/ErrorOf.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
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

std::vector<TIOParamsVals> ParamsOf(TImgMView &view)
{
    std::vector<TIOParamsVals> params;
    for (int i = 0; i < view.MIO().ParamsCount(); ++i)
        params.push_back(*view.MIO().Params(i));
    return params;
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

TEST(ClipWriter, OnePassEqualsTheInsertionPasses)
{
    struct Case {
        const char *name;
        QList<QImage> frames;
        std::function<void(std::vector<TIOParamsVals> &)> setUp;
    };
    QImage alpha = Photo(33, 21, 9).convertToFormat(QImage::Format_ARGB32);
    alpha.setPixel(3, 3, qRgba(1, 2, 3, 4));
    QImage palette = Stripes(20, 12, 9).convertToFormat(QImage::Format_Indexed8);
    QImage mono = QImage(17, 9, QImage::Format_Mono);
    mono.setColorTable({qRgb(255, 0, 0), qRgb(0, 0, 255)});
    mono.fill(0);
    mono.setPixel(3, 4, 1);
    const std::vector<Case> cases = {
        {"one photo", {Photo(50, 40, 1)}, {}},
        {"three photos of different sizes", {Photo(50, 40, 1), Photo(30, 60, 2), Photo(7, 3, 3)}, {}},
        {"exact colours and a grey frame", {Stripes(40, 30, 12), QImage(Photo(20, 20, 1)).convertToFormat(QImage::Format_Grayscale8), Stripes(10, 10, 300)}, {}},
        {"alpha, palette and 1-bit frames", {alpha, palette, mono, alpha}, {}},
        {"16 colours, interlaced, offsets, comments",
         {Photo(31, 17, 4), Photo(31, 17, 5), Photo(12, 9, 6)},
         [](std::vector<TIOParamsVals> &p) {
             for (auto &r : p) {
                 r.BitsPerSample = 4;
                 r.GifInterlaced = true;
                 r.GifLeft = 3;
                 r.GifTop = 70000; // low 16 bits
                 r.GifComments = {QStringLiteral("made here"), QString(300, 'c'), QString(256, 'x'), QString()};
                 r.GifBackground = qRgb(255, 255, 255);
                 r.GifDisposal = 1;
             }
         }},
        {"one bit: two colours, thresholded first frame, kept later frame",
         {Photo(20, 10, 7), Stripes(20, 10, 2), Photo(20, 10, 8)},
         [](std::vector<TIOParamsVals> &p) {
             for (auto &r : p)
                 r.BitsPerSample = 1;
         }},
        {"version 87a and a transparent colour",
         {Stripes(9, 9, 5), Stripes(9, 9, 6)},
         [](std::vector<TIOParamsVals> &p) {
             p[0].GifVersion = "GIF87a";
             p[1].GifTransparent = true;
             p[1].GifTranspColor = qRgb(3, 255, 0);
         }},
        {"a version without the GIF signature keeps only the first frame",
         {Stripes(9, 9, 5), Stripes(9, 9, 6)},
         [](std::vector<TIOParamsVals> &p) { p[0].GifVersion = "XYZ87a"; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TImgMView view;
        for (const QImage &frame : c.frames)
            view.AppendImage(frame);
        std::vector<TIOParamsVals> params = ParamsOf(view);
        for (size_t i = 0; i < params.size(); ++i)
            params[i].GifDelay = int(10 + i);
        if (c.setUp)
            c.setUp(params);
        for (size_t i = 0; i < params.size(); ++i)
            *view.MIO().Params(int(i)) = params[i];

        for (bool withLoop : {true, false}) {
            TempDir dir;
            QByteArray written;
            if (withLoop) {
                ASSERT_TRUE(view.MIO().SaveToFile(dir.file("clip.gif")));
                written = ReadAll(dir.file("clip.gif"));
            } else {
                QBuffer buffer(&written);
                buffer.open(QIODevice::WriteOnly);
                ASSERT_TRUE(view.MIO().SaveFramesToStream(buffer));
            }
            const QByteArray reference = InsertionPasses().build(c.frames, params, withLoop);
            ASSERT_EQ(written.size(), reference.size()) << "loop " << withLoop;
            EXPECT_TRUE(written == reference) << "loop " << withLoop;
        }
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
    const QList<QImage> original = FramesOf(view);
    const std::vector<TIOParamsVals> params = ParamsOf(view);
    view.MIO().OnProgress = [&](TImgMIO *mio, int percent) {
        if (percent == 0) { // the list changes while the save runs
            view.DeleteImage(2);
            view.AppendImage(Photo(50, 50, 1));
            mio->Params(1)->GifDelay = 99;
        }
    };
    ASSERT_TRUE(view.MIO().SaveToFile(dir.file("s.gif")));
    EXPECT_TRUE(ReadAll(dir.file("s.gif")) == InsertionPasses().build(original, params, true));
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
