// Clips written by the clip writer, read back by this program's GIF filter
// reader and by independent decoders (giflib, ImageMagick, gifsicle).
#include "gif/ClipFrameList.h"
#include "gif/ClipFramePrep.h"
#include "gif/ClipLzw.h"
#include "gif/ClipTestFrames.h"
#include "gif/ClipWriter.h"
#include "gif/GifPicture.h"
#include "gif/GifFilterReader.h"
#include "support/TempDir.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gif_lib.h>

#include <gtest/gtest.h>

using namespace cliptest;

namespace {

// A clip as the writer is asked to make it, and what each frame must read back as.
struct Clip {
    // Used both as the SCOPED_TRACE label and as the stem of the file name that Write saves to, so
    // it must be a usable file name.
    const char *name;
    // Appended to the view in this order. Frame 0's size is expected back as the screen size, and
    // its palette as the global table.
    QList<QImage> frames;
    // Called once per frame with that frame's parameters and its index; when empty, the parameters
    // are left as the view made them.
    std::function<void(TIOParamsVals &, int)> setUp;
};

// Holds what a frame must decode to. It is taken from PrepareClipFrame's output rather than from
// the source image, so colour reduction by the writer cannot make a decoder look wrong.
struct ExpectedFrame {
    int width, height;
    std::vector<uint8_t> indices;
    std::vector<QRgb> palette; // 2^bits entries
    // Delay in hundredths of a second; the gifsicle test multiplies its seconds by 100 to compare
    // with it.
    int delay;
    bool transparent;
    // The palette index PrepareClipFrame gave to transparent pixels; the checks only use it
    // together with transparent being true.
    int transparentIndex;
    bool interlaced;
};

// Builds fresh images on each call. Every test that loops over these clips writes each one with
// Write and checks a different reader against the same expected frames.
std::vector<Clip> Clips()
{
    // Pixels x = 0, 3, …, 45 of row 7 (16 in all) become fully transparent, so the first and third
    // frames need a transparent entry.
    QImage alpha = Photo(48, 32, 11).convertToFormat(QImage::Format_ARGB32);
    for (int x = 0; x < 48; x += 3)
        alpha.setPixel(x, 7, qRgba(0, 0, 0, 0));
    return {
        {"one frame", {Photo(64, 48, 1)}, {}},
        {"three photos", {Photo(64, 48, 1), Photo(64, 48, 2), Photo(64, 48, 3)},
         [](TIOParamsVals &p, int i) { p.GifDelay = 4 + i; }},
        {"frames of other sizes at offsets", {Stripes(40, 30, 200), Stripes(13, 9, 5), Photo(7, 30, 4)},
         [](TIOParamsVals &p, int i) {
             // Frames sit at left 0, 3, 6 and top 0, 1, 2, each smaller than or equal to the
             // first, which fixes the screen size.
             p.GifLeft = i * 3;
             p.GifTop = i;
             p.GifDelay = 100;
         }},
        {"transparent pixels", {alpha, Photo(48, 32, 12), alpha}, [](TIOParamsVals &p, int) { p.GifDelay = 2; }},
        {"16 colours interlaced", {Photo(33, 19, 5), Photo(33, 19, 6)},
         [](TIOParamsVals &p, int) {
             // Four bits give a 16-entry table, and interlacing makes giflib hand the rows over in
             // pass order.
             p.BitsPerSample = 4;
             p.GifInterlaced = true;
             p.GifDelay = 9;
         }},
        {"one bit", {Stripes(20, 10, 2), Photo(20, 10, 7)}, [](TIOParamsVals &p, int) { p.BitsPerSample = 1; }},
        {"large frames, several clears", {Photo(300, 200, 8), Photo(300, 200, 9)}, {}},
    };
}

// Writes the clip and works out, from the frame preparation, what every
// frame holds.
QString Write(const TempDir &dir, const Clip &clip, std::vector<ExpectedFrame> &expected)
{
    // The view owns the frames and one parameter set per frame, reached through MIO().Params(i).
    TImgMView view;
    for (const QImage &frame : clip.frames)
        view.AppendImage(frame);
    // Parameters are set before any frame is prepared, so the expected frames are derived from the
    // same parameters the save will use.
    for (int i = 0; i < view.ImageCount(); ++i)
        if (clip.setUp)
            clip.setUp(*view.MIO().Params(i), i);
    // Never set, so preparation is expected to return a frame; the optional is dereferenced
    // without a check.
    std::atomic<bool> cancel{false};
    for (int i = 0; i < view.ImageCount(); ++i) {
        // A copy, so preparing the expected frame leaves the view's parameters as the save will
        // see them.
        TIOParamsVals p = *view.MIO().Params(i);
        // The third argument is true only for frame 0, as it is for the first frame the writer
        // prepares.
        const TClipFrame f = *PrepareClipFrame(clip.frames[i], p, i == 0, cancel);
        // Delay, transparency and interlace come from the parameters; size, pixels and the
        // transparent index come from the prepared frame.
        ExpectedFrame e{f.width, f.height, f.pixels, {}, p.GifDelay, p.GifTransparent, f.transparent, p.GifInterlaced};
        // The prepared palette is packed RGB, three bytes per entry; e.g. bits 4 reads 16 entries
        // from bytes 0..47.
        for (int k = 0; k < (1 << f.bits); ++k)
            e.palette.push_back(qRgb(f.palette[k * 3], f.palette[k * 3 + 1], f.palette[k * 3 + 2]));
        expected.push_back(e);
    }
    // One file per clip in the shared temporary directory; names with spaces are kept as they are.
    const QString path = dir.file(QString::fromLatin1(clip.name) + ".gif");
    // A false result is turned into an exception, which gtest reports as a failure of the calling
    // test.
    if (!view.MIO().SaveToFile(path))
        throw std::runtime_error("save cancelled");
    return path;
}

// Runs the program and waits up to 60 seconds. A timeout, a crash or a non-zero exit throws with
// the program's stderr in the message; otherwise it returns stdout.
QByteArray RunTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error((program + " failed: " + process.readAllStandardError()).toStdString());
    return process.readAllStandardOutput();
}

// A tool counts as present when QStandardPaths finds it on the executable search path.
bool Have(const char *tool) { return !QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(); }

} // namespace

// Every frame of every clip is read back on its own with ReadGifStream, which picks the frame
// through SetImageIndex.
TEST(ClipCrossDecode, TheFilterReaderReadsEveryClipBack)
{
    TempDir dir;
    for (const Clip &clip : Clips()) {
        SCOPED_TRACE(clip.name);
        std::vector<ExpectedFrame> expected;
        const QString path = Write(dir, clip, expected);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        for (size_t i = 0; i < expected.size(); ++i) {
            const ExpectedFrame &e = expected[i];
            // Each frame's read starts from the file's beginning, so the file is rewound before
            // every frame.
            file.seek(0);
            TIOParamsVals params;
            params.SetImageIndex(int(i));
            params.KeepPalette = true;
            QImage bitmap, mask;
            int count = 0;
            std::atomic<bool> cancel{false};
            ReadGifStream(file, bitmap, count, false, mask, false, TClipProgress{{}, &cancel}, params);
            ASSERT_FALSE(cancel);
            // The count must be the clip's whole frame total, whichever frame was asked for.
            EXPECT_EQ(count, int(expected.size()));
            EXPECT_EQ(params.GifDelay, e.delay);
            EXPECT_EQ(params.GifTransparent, e.transparent);
            // The bitmap has the frame's own size, not the screen's; e.g. the second offset frame
            // is 13 × 9.
            ASSERT_EQ(bitmap.size(), QSize(e.width, e.height));
            for (int y = 0; y < e.height; ++y)
                for (int x = 0; x < e.width; ++x) {
                    const uint8_t index = e.indices[size_t(y * e.width + x)];
                    // Every pixel must show the palette colour of the index the writer was
                    // expected to store there.
                    ASSERT_EQ(bitmap.pixel(x, y), e.palette[index]) << i << ": " << x << "," << y;
                    // A mask may be absent. When present, a zero byte must occur exactly where the
                    // expected index is the transparent one.
                    if (!mask.isNull()) {
                        ASSERT_EQ(mask.constScanLine(y)[x] == 0, e.transparent && index == e.transparentIndex);
                    }
                }
        }
    }
}

namespace {

// One clip as giflib's record reader sees it. (Its whole-file reader,
// DGifSlurp, asks for a further sub-block after a block without any and so
// trips over the empty comment block that closes every clip; the record
// reader takes extension blocks as giflib documents them.)
struct GiflibClip {
    // Taken from giflib's logical screen fields as soon as the file is opened.
    int screenWidth = 0, screenHeight = 0;
    std::vector<QRgb> globalTable;
    // Set only by a NETSCAPE2.0 extension whose data sub-block is 01 00 00, that is, loop count
    // zero.
    bool loopsForever = false;
    struct Frame {
        // A copy of gif->Image made right after DGifGetImageDesc, before the next record
        // overwrites it.
        GifImageDesc desc{};
        std::vector<QRgb> table; // local, or the global one
        bool hasLocalTable = false;
        std::vector<uint8_t> rows; // in stored order
        // The graphic control block that came before this image; zero-initialised when none did.
        GraphicsControlBlock control{};
    };
    std::vector<Frame> frames;
    // One entry per comment extension, with its sub-blocks joined; an extension without sub-blocks
    // gives an empty entry.
    std::vector<QByteArray> comments;
};

// A null map gives an empty table; otherwise ColorCount entries, made opaque by qRgb.
std::vector<QRgb> Table(const ColorMapObject *map)
{
    std::vector<QRgb> table;
    for (int k = 0; map && k < map->ColorCount; ++k)
        table.push_back(qRgb(map->Colors[k].Red, map->Colors[k].Green, map->Colors[k].Blue));
    return table;
}

// Walks the records in file order. A graphic control block is held in pending until the next image
// descriptor takes it, and any giflib error closes the file and throws runtime_error with giflib's
// message.
GiflibClip ReadWithGiflib(const QString &path)
{
    int error = 0;
    GifFileType *gif = DGifOpenFileName(QFile::encodeName(path).constData(), &error);
    if (!gif)
        throw std::runtime_error(GifErrorString(error));
    // The message is copied before DGifCloseFile frees gif. The lambda always throws, so nothing
    // after a fail() call runs.
    auto fail = [&] {
        const std::string message = GifErrorString(gif->Error);
        DGifCloseFile(gif, &error);
        throw std::runtime_error(message);
    };
    GiflibClip clip;
    clip.screenWidth = gif->SWidth;
    clip.screenHeight = gif->SHeight;
    clip.globalTable = Table(gif->SColorMap);
    // A control block belongs to the next image only; resetting it after each image gives later
    // frames without one zeroed fields.
    GraphicsControlBlock pending{};
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
            fail();
        if (type == TERMINATE_RECORD_TYPE)
            break;
        if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) == GIF_ERROR)
                fail();
            GiflibClip::Frame frame;
            frame.desc = gif->Image;
            frame.hasLocalTable = gif->Image.ColorMap != nullptr;
            // A frame without a local table gets a copy of the global one, so tables compare the
            // same way either way; hasLocalTable records which it was.
            frame.table = frame.hasLocalTable ? Table(gif->Image.ColorMap) : clip.globalTable;
            frame.control = pending;
            pending = GraphicsControlBlock{};
            // One buffer of Width × Height indices, filled one DGifGetLine call per row.
            frame.rows.resize(size_t(frame.desc.Width) * frame.desc.Height);
            for (int y = 0; y < frame.desc.Height; ++y)
                if (DGifGetLine(gif, frame.rows.data() + size_t(y) * frame.desc.Width, frame.desc.Width) == GIF_ERROR)
                    fail();
            clip.frames.push_back(std::move(frame));
        } else if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType *block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
                fail();
            bool netscape = false;
            QByteArray comment;
            // block points at a length byte followed by that many bytes; DGifGetExtensionNext sets
            // it to null after the last sub-block, which ends the loop.
            for (bool first = true; block; first = false) {
                const QByteArray bytes(reinterpret_cast<const char *>(block + 1), block[0]);
                // Only the first sub-block of a graphic control extension carries its fields.
                if (code == GRAPHICS_EXT_FUNC_CODE && first)
                    DGifExtensionToGCB(block[0], block + 1, &pending);
                // The first application sub-block is the identifier. Later sub-blocks of a
                // NETSCAPE2.0 extension are matched against sub-id 1 with a little-endian loop
                // count of 0.
                if (code == APPLICATION_EXT_FUNC_CODE && first)
                    netscape = bytes == "NETSCAPE2.0";
                else if (netscape && bytes == QByteArray("\x01\x00\x00", 3))
                    clip.loopsForever = true;
                if (code == COMMENT_EXT_FUNC_CODE)
                    comment += bytes;
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                    fail();
            }
            // Pushed even when empty, so the empty comment block that closes each clip still shows
            // up as one entry.
            if (code == COMMENT_EXT_FUNC_CODE)
                clip.comments.push_back(comment);
        }
    }
    DGifCloseFile(gif, &error);
    return clip;
}

} // namespace

// The giflib record reader must see exactly the layout and indices the frame preparation produced,
// frame by frame.
TEST(ClipCrossDecode, GiflibReadsEveryClipIdentically)
{
    TempDir dir;
    for (const Clip &clip : Clips()) {
        SCOPED_TRACE(clip.name);
        std::vector<ExpectedFrame> expected;
        const QString path = Write(dir, clip, expected);
        GiflibClip gif;
        ASSERT_NO_THROW(gif = ReadWithGiflib(path));
        ASSERT_EQ(gif.frames.size(), expected.size());
        // The logical screen takes the first frame's size.
        EXPECT_EQ(gif.screenWidth, expected[0].width);
        EXPECT_EQ(gif.screenHeight, expected[0].height);
        // The global table is frame 0's palette.
        EXPECT_EQ(gif.globalTable, expected[0].palette);
        EXPECT_TRUE(gif.loopsForever);
        // Exactly one comment, and it is empty: the block that closes every clip.
        EXPECT_EQ(gif.comments, std::vector<QByteArray>{QByteArray()});
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            const ExpectedFrame &e = expected[i];
            const GiflibClip::Frame &frame = gif.frames[i];
            ASSERT_EQ(frame.desc.Width, e.width);
            ASSERT_EQ(frame.desc.Height, e.height);
            // Only frames after the first carry local tables.
            EXPECT_EQ(frame.hasLocalTable, i > 0);
            EXPECT_EQ(frame.table, e.palette);
            EXPECT_EQ(frame.desc.Interlace, e.interlaced);
            // Rows come in stored order: interlaced frames in pass order.
            std::vector<uint8_t> stored(e.indices.size());
            // Slot k of the stored buffer receives the image row that InterlacedRows yields k-th,
            // matching giflib's stored-order rows.
            InterlacedRows rows(e.height, e.interlaced);
            int row = rows.first();
            for (int k = 0; k < e.height; ++k, row = rows.next(row))
                std::copy_n(e.indices.begin() + row * e.width, e.width, stored.begin() + k * e.width);
            EXPECT_TRUE(frame.rows == stored);
            EXPECT_EQ(frame.control.DelayTime, e.delay);
            // None of these clips sets a disposal, and each frame is expected with mode 2.
            EXPECT_EQ(frame.control.DisposalMode, 2);
            // NO_TRANSPARENT_COLOR is giflib's value for a control block without a transparent
            // index.
            EXPECT_EQ(frame.control.TransparentColor, e.transparent ? e.transparentIndex : NO_TRANSPARENT_COLOR);
        }
    }
}

namespace {

// How a frame's colours must come back.
enum class Colours {
    Exact,      // every opaque pixel its own colour (a frame of few colours, or grey)
    Close,      // reduced: near its own colour on average
    BlackWhite, // one bit: black and white only
};

// The per-frame expectation of the layout test.
struct FrameCheck {
    Colours colours;
    int tableSize;          // entries of the frame's colour table
    int transparentIndex;   // -1: none
    double meanError = 0;   // Close: largest mean channel difference
};

// The rows of a frame in the order they are stored: interlaced frames take
// every 8th row from 0, every 8th from 4, every 4th from 2, every 2nd from 1.
std::vector<int> StoredRowOrder(int height, bool interlaced)
{
    // E.g. height 10 interlaced gives 0, 8, 4, 2, 6, 1, 3, 5, 7, 9; heights under 5 leave the
    // second pass empty.
    std::vector<int> rows;
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            rows.push_back(y);
        return rows;
    }
    // Height 3 gives 0 from the first pass, nothing from the second, 2 from the third, and 1 from
    // the last.
    for (const auto &[start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (int y = start; y < height; y += step)
            rows.push_back(y);
    return rows;
}

// Compares everything ReadWithGiflib collects except loopsForever, which is expected to differ
// between the file and the stream.
void ExpectSameFrames(const GiflibClip &a, const GiflibClip &b)
{
    EXPECT_EQ(a.screenWidth, b.screenWidth);
    EXPECT_EQ(a.screenHeight, b.screenHeight);
    EXPECT_EQ(a.globalTable, b.globalTable);
    EXPECT_EQ(a.comments, b.comments);
    ASSERT_EQ(a.frames.size(), b.frames.size());
    for (size_t i = 0; i < a.frames.size(); ++i) {
        const GiflibClip::Frame &x = a.frames[i], &y = b.frames[i];
        // Tuple equality holds only if all five fields match; the frame number goes into the
        // message.
        EXPECT_TRUE(std::tie(x.desc.Left, x.desc.Top, x.desc.Width, x.desc.Height, x.desc.Interlace) ==
                    std::tie(y.desc.Left, y.desc.Top, y.desc.Width, y.desc.Height, y.desc.Interlace))
            << i;
        EXPECT_EQ(x.table, y.table) << i;
        EXPECT_TRUE(x.rows == y.rows) << i;
        // Only disposal, delay and transparent index are compared from the control block.
        EXPECT_TRUE(std::tie(x.control.DisposalMode, x.control.DelayTime, x.control.TransparentColor) ==
                    std::tie(y.control.DisposalMode, y.control.DelayTime, y.control.TransparentColor))
            << i;
    }
}

} // namespace

// Clips of every kind of frame and parameter, written in one go and read by
// giflib's record reader: the layout the parameters ask for (screen, tables,
// positions, interlace, delays, disposal, transparency, comments, loop) and
// frames that show their own pictures. SaveToFile and SaveFramesToStream
// write the same frames; only the file loops.
TEST(ClipCrossDecode, GiflibReadsTheLayoutTheParametersAskFor)
{
    // One clip written twice, with its parameters and the expected check for each frame.
    struct Case {
        const char *name;
        QList<QImage> frames;
        std::function<void(TIOParamsVals &, int)> setUp;
        std::vector<FrameCheck> checks;
        // The expected text of the single comment block giflib must report.
        QByteArray comment = {}; // the comment block's text
    };
    // Pixel (3, 3) gets alpha 4, under 255, so it must come back as the transparent index.
    QImage alpha = Photo(33, 21, 9).convertToFormat(QImage::Format_ARGB32);
    alpha.setPixel(3, 3, qRgba(1, 2, 3, 4));
    // An indexed frame, whose colours are expected back exactly.
    const QImage palette = Stripes(20, 12, 9).convertToFormat(QImage::Format_Indexed8);
    // 17 × 9 with a red/blue table: all index 0 except (3, 4), and its width is not a multiple of
    // 8.
    QImage mono(17, 9, QImage::Format_Mono);
    mono.setColorTable({qRgb(255, 0, 0), qRgb(0, 0, 255)});
    mono.fill(0);
    mono.setPixel(3, 4, 1);
    const QImage grey = Photo(20, 20, 1).convertToFormat(QImage::Format_Grayscale8);
    const std::vector<Case> cases = {
        {"one photo", {Photo(50, 40, 1)}, {}, {{Colours::Close, 256, -1, 10}}},
        {"photos of other sizes than the first",
         {Photo(50, 40, 1), Photo(30, 60, 2), Photo(7, 3, 3)},
         {},
         {{Colours::Close, 256, -1, 10}, {Colours::Close, 256, -1, 10}, {Colours::Exact, 256, -1}}},
        {"exact colours and a grey frame",
         {Stripes(40, 30, 12), grey, Stripes(10, 10, 300)},
         {},
         {{Colours::Exact, 256, -1}, {Colours::Exact, 256, -1}, {Colours::Exact, 256, -1}}},
        {"transparent pixels, a palette frame and a one-bit frame",
         {alpha, palette, mono, alpha},
         {},
         {{Colours::Close, 256, 255, 10}, {Colours::Exact, 256, -1}, {Colours::Exact, 256, -1},
          {Colours::Close, 256, 255, 10}}},
        {"16 colours, interlaced, offsets, comments, disposal 1",
         {Photo(31, 17, 4), Photo(31, 17, 5), Photo(12, 9, 6)},
         [](TIOParamsVals &p, int) {
             p.BitsPerSample = 4;
             p.GifInterlaced = true;
             p.GifLeft = 3;
             // Only the low 16 bits are kept: 70000 − 65536 = 4464.
             p.GifTop = 70000; // low 16 bits
             // Four comments are asked for, yet a single block with "made here" followed by 44 c's
             // is expected back.
             p.GifComments = {QStringLiteral("made here"), QString(300, 'c'), QString(256, 'x'), QString()};
             p.GifBackground = qRgb(255, 255, 255);
             // The disposal is checked against each frame's control block; the background colour
             // is not checked here.
             p.GifDisposal = 1;
         },
         {{Colours::Close, 16, -1, 20}, {Colours::Close, 16, -1, 20}, {Colours::Close, 16, -1, 20}},
         "made here" + QByteArray(44, 'c')},
        {"one bit: a thresholded photo, two colours, a later frame of many colours kept at 8 bits",
         {Photo(20, 10, 7), Stripes(20, 10, 2), Photo(20, 10, 8)},
         [](TIOParamsVals &p, int) { p.BitsPerSample = 1; },
         {{Colours::BlackWhite, 2, -1}, {Colours::BlackWhite, 2, -1}, {Colours::Exact, 256, -1}}},
        {"version 87a and a transparent colour",
         {Stripes(9, 9, 5), Stripes(9, 9, 6)},
         [](TIOParamsVals &p, int i) {
             // The file header is still expected to read GIF89a; only a one-frame stream reports
             // the requested version.
             p.GifVersion = "GIF87a";
             if (i == 1) {
                 p.GifTransparent = true;
                 // The requested colour must sit at index 0 of the second frame's table.
                 p.GifTranspColor = qRgb(3, 255, 0); // the stripes' colour 0
             }
         },
         {{Colours::Exact, 256, -1}, {Colours::Exact, 256, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TImgMView view;
        for (const QImage &frame : c.frames)
            view.AppendImage(frame);
        // A snapshot of each frame's parameters after setUp, used for the per-frame checks.
        std::vector<TIOParamsVals> params;
        for (int i = 0; i < view.ImageCount(); ++i) {
            TIOParamsVals &p = *view.MIO().Params(i);
            // Set before setUp, so setUp could override it; none of these cases does.
            p.GifDelay = 10 + i;
            if (c.setUp)
                c.setUp(p, i);
            params.push_back(p);
        }
        TempDir dir;
        // The same view is saved twice: as a file and through SaveFramesToStream to a second file.
        ASSERT_TRUE(view.MIO().SaveToFile(dir.file("clip.gif")));
        QFile streamFile(dir.file("stream.gif"));
        ASSERT_TRUE(streamFile.open(QIODevice::WriteOnly));
        ASSERT_TRUE(view.MIO().SaveFramesToStream(streamFile));
        streamFile.close();
        QFile file(dir.file("clip.gif"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.read(6), "GIF89a");
        ASSERT_TRUE(streamFile.open(QIODevice::ReadOnly));
        // Two or more frames give GIF89a; a single frame gives frame 0's GifVersion.
        EXPECT_EQ(streamFile.read(6), c.frames.size() == 1 ? params[0].GifVersion : QByteArray("GIF89a"));

        GiflibClip gif, streamed;
        ASSERT_NO_THROW(gif = ReadWithGiflib(dir.file("clip.gif")));
        ASSERT_NO_THROW(streamed = ReadWithGiflib(dir.file("stream.gif")));
        EXPECT_TRUE(gif.loopsForever);
        // Only the file carries the NETSCAPE2.0 loop; ExpectSameFrames then checks that everything
        // else matches.
        EXPECT_FALSE(streamed.loopsForever);
        ExpectSameFrames(gif, streamed);

        ASSERT_EQ(gif.frames.size(), c.checks.size());
        EXPECT_EQ(gif.screenWidth, c.frames[0].width());
        EXPECT_EQ(gif.screenHeight, c.frames[0].height());
        // The global table has the first frame's table size.
        EXPECT_EQ(int(gif.globalTable.size()), c.checks[0].tableSize);
        EXPECT_EQ(gif.comments, std::vector<QByteArray>{c.comment});
        for (size_t i = 0; i < c.checks.size(); ++i) {
            SCOPED_TRACE(i);
            const FrameCheck &check = c.checks[i];
            const TIOParamsVals &p = params[i];
            // Converting to ARGB32 lets pixel() and qAlpha read mono, indexed, grey and alpha
            // frames alike.
            const QImage source = c.frames[qsizetype(i)].convertToFormat(QImage::Format_ARGB32);
            // Transparent pixels take an entry of their own; a transparent
            // colour is one of the frame's colours.
            const bool reservesAnEntry = c.frames[qsizetype(i)].hasAlphaChannel();
            const GiflibClip::Frame &frame = gif.frames[i];
            // Offsets are stored as 16-bit values.
            EXPECT_EQ(frame.desc.Left, p.GifLeft & 0xFFFF);
            EXPECT_EQ(frame.desc.Top, p.GifTop & 0xFFFF);
            ASSERT_EQ(frame.desc.Width, source.width());
            ASSERT_EQ(frame.desc.Height, source.height());
            EXPECT_EQ(bool(frame.desc.Interlace), p.GifInterlaced);
            EXPECT_EQ(frame.hasLocalTable, i > 0);
            ASSERT_EQ(int(frame.table.size()), check.tableSize);
            EXPECT_EQ(frame.control.DelayTime, p.GifDelay);
            EXPECT_EQ(frame.control.DisposalMode, p.GifDisposal);
            EXPECT_EQ(frame.control.TransparentColor,
                      check.transparentIndex < 0 ? NO_TRANSPARENT_COLOR : check.transparentIndex);
            // The table entry at the transparent index must be the requested colour.
            if (p.GifTransparent) {
                EXPECT_EQ(frame.table[size_t(check.transparentIndex)], p.GifTranspColor);
            }

            // Stored row k holds image row order[k], so source pixels are looked up in the image's
            // row order.
            const std::vector<int> order = StoredRowOrder(source.height(), p.GifInterlaced);
            // Each pixel adds up to 765, so the sum is kept in 64 bits.
            int64_t difference = 0, opaque = 0;
            for (int k = 0; k < source.height(); ++k) {
                const int y = order[size_t(k)];
                for (int x = 0; x < source.width(); ++x) {
                    const int index = frame.rows[size_t(k * source.width() + x)];
                    const QRgb want = source.pixel(x, y);
                    ASSERT_LT(index, check.tableSize) << x << "," << y;
                    // Any pixel below full alpha must use the transparent index and is left out of
                    // the colour error.
                    if (qAlpha(want) < 255) {
                        ASSERT_EQ(index, check.transparentIndex) << x << "," << y;
                        continue;
                    }
                    // In frames with alpha, an opaque pixel must not use the reserved entry.
                    if (reservesAnEntry) {
                        ASSERT_NE(index, check.transparentIndex) << x << "," << y;
                    }
                    const QRgb got = frame.table[size_t(index)];
                    if (check.colours == Colours::Exact) {
                        ASSERT_EQ(got, want) << x << "," << y;
                    } else if (check.colours == Colours::BlackWhite) {
                        ASSERT_TRUE(got == qRgb(0, 0, 0) || got == qRgb(255, 255, 255)) << x << "," << y;
                    }
                    difference += std::abs(qRed(got) - qRed(want)) + std::abs(qGreen(got) - qGreen(want)) +
                                  std::abs(qBlue(got) - qBlue(want));
                    ++opaque;
                }
            }
            if (check.colours == Colours::Close) {
                // This is the mean difference per channel; e.g. 24000 over 1000 opaque pixels
                // gives 24000 / 3000 = 8 ≤ 10.
                EXPECT_LE(double(difference) / (3.0 * double(opaque)), check.meanError);
            }
        }
    }
}

// ImageMagick must report each frame's size and delay and give the expected RGBA for every pixel;
// the test is skipped without the convert tool.
TEST(ClipCrossDecode, ImageMagickReadsEveryClipIdentically)
{
    if (!Have("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    TempDir dir;
    for (const Clip &clip : Clips()) {
        SCOPED_TRACE(clip.name);
        std::vector<ExpectedFrame> expected;
        const QString path = Write(dir, clip, expected);
        // identify prints one "width height delay" line per frame, %T being the delay in
        // hundredths of a second.
        const QStringList sizes = QString::fromLatin1(RunTool("identify", {"-format", "%w %h %T\n", path}))
                                      .split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(sizes.size(), qsizetype(expected.size()));
        // All frames come out as 8-bit RGBA, four bytes per pixel, one frame after another.
        const QByteArray rgba = RunTool("convert", {path, "-depth", "8", "rgba:-"});
        qsizetype at = 0;
        for (size_t i = 0; i < expected.size(); ++i) {
            const ExpectedFrame &e = expected[i];
            EXPECT_EQ(sizes[qsizetype(i)], QString("%1 %2 %3").arg(e.width).arg(e.height).arg(e.delay));
            // The remaining bytes must cover this frame before any are read.
            ASSERT_LE(at + qsizetype(e.indices.size()) * 4, rgba.size());
            for (size_t k = 0; k < e.indices.size(); ++k, at += 4) {
                const uint8_t *p = reinterpret_cast<const uint8_t *>(rgba.constData() + at);
                const uint8_t index = e.indices[k];
                // Transparent pixels must have alpha 0; all others alpha 255 and their palette
                // colour.
                if (e.transparent && index == e.transparentIndex) {
                    ASSERT_EQ(p[3], 0) << i << ": " << k;
                } else {
                    ASSERT_EQ(p[3], 255) << i << ": " << k;
                    ASSERT_EQ(qRgb(p[0], p[1], p[2]), e.palette[index]) << i << ": " << k;
                }
            }
        }
        // Nothing may follow the last frame's pixels.
        EXPECT_EQ(at, rgba.size());
    }
}

// gifsicle's text report must show the frame count, the infinite loop, the table sizes and the
// delays; the test is skipped without gifsicle.
TEST(ClipCrossDecode, GifsicleReportsLoopImagesDelaysAndLocalTables)
{
    if (!Have("gifsicle"))
        GTEST_SKIP() << "gifsicle is not installed";
    TempDir dir;
    for (const Clip &clip : Clips()) {
        SCOPED_TRACE(clip.name);
        std::vector<ExpectedFrame> expected;
        const QString path = Write(dir, clip, expected);
        const QString info = QString::fromLatin1(RunTool("gifsicle", {"--info", path}));
        const int n = int(expected.size());
        // E.g. one frame looks for " 1 image" and three frames for " 3 images", each followed by a
        // newline.
        EXPECT_TRUE(info.contains(QString(" %1 image%2\n").arg(n).arg(n == 1 ? "" : "s"))) << info.toStdString();
        EXPECT_TRUE(info.contains("loop forever")) << info.toStdString();
        // The global table size is frame 0's palette size, e.g. 256 or 16.
        EXPECT_TRUE(info.contains(QString("global color table [%1]").arg(expected[0].palette.size())));
        // Each frame after the first has its own local table.
        EXPECT_EQ(info.count("local color table"), n - 1) << info.toStdString();
        // Captures seconds such as 0.04; multiplied by 100 and rounded, that gives 4 hundredths.
        const QRegularExpression delay("delay (\\d+(\\.\\d+)?)s");
        auto match = delay.globalMatch(info);
        for (int i = 0; i < n; ++i) {
            // A zero delay is expected to print no delay entry, so it takes no match.
            if (expected[size_t(i)].delay == 0)
                continue;
            ASSERT_TRUE(match.hasNext()) << info.toStdString();
            EXPECT_EQ(std::lround(match.next().captured(1).toDouble() * 100), expected[size_t(i)].delay);
        }
    }
}

// The picture model must load each clip and render every frame's opaque pixels as expected.
TEST(ClipCrossDecode, ThePictureModelReadsEveryClipWithTheCommentAsAFurtherFrame)
{
    TempDir dir;
    for (const Clip &clip : Clips()) {
        SCOPED_TRACE(clip.name);
        std::vector<ExpectedFrame> expected;
        const QString path = Write(dir, clip, expected);
        TGIFPicture picture;
        ASSERT_NO_THROW(picture.LoadFromFile(path));
        // The comment block after the last image makes one frame more.
        ASSERT_EQ(picture.FrameList().FrameTotal(), int(expected.size()) + 1);
        // The picture's size is the screen size, which is the first frame's.
        EXPECT_EQ(picture.Width(), expected[0].width);
        EXPECT_EQ(picture.Height(), expected[0].height);
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            const ExpectedFrame &e = expected[i];
            // Converted to RGB32 so pixel() returns opaque values that compare with the qRgb
            // palette entries.
            const QImage frame = picture.FrameList().FrameAt(int(i))->RenderedBitmap().convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(frame.size(), QSize(e.width, e.height));
            for (int y = 0; y < e.height; ++y)
                for (int x = 0; x < e.width; ++x) {
                    const uint8_t index = e.indices[size_t(y * e.width + x)];
                    if (e.transparent && index == e.transparentIndex)
                        continue; // what lies under transparent pixels is the renderer's choice
                    ASSERT_EQ(frame.pixel(x, y), e.palette[index]) << x << "," << y;
                }
        }
    }
}
