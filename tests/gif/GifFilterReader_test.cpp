/*
 * Tests ReadGifStream, the imaging layer's GIF reader, on files from the clip writer and on files
 * built block by block with GifBuilder. Read wraps each call. It feeds the bytes through a
 * QBuffer, records every progress value and selects the frame by index. It reports failure as the
 * cancel flag the reader leaves set. The tests check frame counts and per-frame parameters,
 * parameters-only counting, 1-bit and palette output, and transparency masks. They also check
 * comment collection and damaged or cut files.
 */
#include "gif/GifFilterReader.h"

#include "gif/ClipFrameList.h"
#include "gif/ClipFramePrep.h"
#include "gif/ClipTestFrames.h"
#include "gif/ClipWriter.h"

#include <QBuffer>

#include <gtest/gtest.h>

using namespace cliptest;

namespace {

// Hand-made GIF files, block by block.
class GifBuilder {
public:
    // Writes the signature, the screen size, the global table flag and size bits, a zero
    // background index and aspect byte, then the table. By default it makes a 4×2 screen with
    // black and white.
    explicit GifBuilder(int width = 4, int height = 2, QList<QRgb> global = {qRgb(0, 0, 0), qRgb(255, 255, 255)})
    {
        bytes_ = "GIF89a";
        word(width);
        word(height);
        // tableBits picks the smallest size field whose 2 << bits entries hold the table. For 4
        // colours, 2 << 0 = 2 < 4, so bits becomes 1, which gives 4 entries. For 5 colours bits
        // becomes 2, which gives 8 entries.
        bytes_ += char(global.isEmpty() ? 0 : 0x80 | tableBits(global));
        bytes_ += char(0);
        bytes_ += char(0);
        table(global);
    }
    // The packed byte is written as given, so tests set the disposal and transparency bits
    // directly. The delay is little-endian, and a zero terminator closes the block.
    GifBuilder &control(int packed, int delay, int transparent)
    {
        bytes_ += QByteArray("\x21\xF9\x04", 3);
        bytes_ += char(packed);
        word(delay);
        bytes_ += char(transparent);
        bytes_ += char(0);
        return *this;
    }
    // Each array becomes one sub-block as it is, including embedded zero bytes, so each must be 1
    // to 255 bytes long; a zero-length entry would end the extension early.
    GifBuilder &comment(const QList<QByteArray> &subBlocks)
    {
        bytes_ += QByteArray("\x21\xFE", 2);
        for (const QByteArray &b : subBlocks) {
            bytes_ += char(b.size());
            bytes_ += b;
        }
        bytes_ += char(0);
        return *this;
    }
    // Writes a descriptor and an optional local table, then appends LZW data through a QBuffer in
    // Append mode, so it lands after the bytes already built. Empty pixels write no data, which
    // leaves raw() to supply it.
    GifBuilder &image(int width, int height, const std::vector<uint8_t> &pixels, QList<QRgb> local = {},
                      bool interlaced = false, int left = 0, int top = 0)
    {
        bytes_ += char(0x2C);
        word(left);
        word(top);
        word(width);
        word(height);
        bytes_ += char((local.isEmpty() ? 0 : 0x80 | tableBits(local)) | (interlaced ? 0x40 : 0));
        table(local);
        QBuffer buffer(&bytes_);
        buffer.open(QIODevice::WriteOnly | QIODevice::Append);
        if (!pixels.empty())
            LzwEncode(buffer, height, width, interlaced, pixels.data(), 8);
        return *this;
    }
    GifBuilder &raw(const QByteArray &bytes)
    {
        bytes_ += bytes;
        return *this;
    }
    // end() adds the trailer; bytes() leaves it off so tests can cut files short.
    QByteArray end() const { return bytes_ + char(0x3B); }
    QByteArray bytes() const { return bytes_; }

private:
    static int tableBits(const QList<QRgb> &table)
    {
        int bits = 0;
        while ((2 << bits) < table.size())
            ++bits;
        return bits;
    }
    void table(const QList<QRgb> &colours)
    {
        if (colours.isEmpty())
            return;
        // The table is padded with black entries to the full power of two that its size field
        // declares.
        const int entries = 2 << tableBits(colours);
        for (int i = 0; i < entries; ++i) {
            const QRgb c = i < colours.size() ? colours[i] : 0;
            bytes_ += char(qRed(c));
            bytes_ += char(qGreen(c));
            bytes_ += char(qBlue(c));
        }
    }
    void word(int v)
    {
        bytes_ += char(v & 0xFF);
        bytes_ += char((v >> 8) & 0xFF);
    }
    QByteArray bytes_;
};

struct ReadResult {
    QImage bitmap, mask;
    // count starts at -1, so a read that never sets it stands out.
    int count = -1;
    bool failed = false;
    std::vector<int> progress;
    TIOParamsVals params;
};

// The bytes are taken by value because QBuffer needs a non-const array. The fourth argument is
// true when no mask is wanted or only parameters are read.
ReadResult Read(QByteArray bytes, int index, bool paramsOnly = false, bool keepPalette = false, bool noMask = false)
{
    ReadResult result;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    std::atomic<bool> cancel{false};
    // Every progress value the reader reports is kept in order for the test to compare.
    TClipProgress progress{[&](int p) { result.progress.push_back(p); }, &cancel};
    result.params.SetImageIndex(index);
    result.params.KeepPalette = keepPalette;
    ReadGifStream(buffer, result.bitmap, result.count, noMask || paramsOnly, result.mask, paramsOnly, progress,
                  result.params);
    // The reader signals failure through the cancel flag, so its final value is the result.
    result.failed = cancel;
    return result;
}

} // namespace

TEST(GifFilterReader, ReadsBackEveryFrameTheClipWriterWrote)
{
    TImgMView view;
    // Four frames with delays 5 to 8 are saved to memory as one clip, then each frame is read back
    // by index.
    const QList<QImage> frames = {Stripes(30, 20, 40), Photo(30, 20, 1), Stripes(11, 7, 3), Photo(25, 9, 2)};
    for (const QImage &frame : frames)
        view.AppendImage(frame);
    for (int i = 0; i < frames.size(); ++i)
        view.MIO().Params(i)->GifDelay = 5 + i;
    QByteArray clip;
    QBuffer buffer(&clip);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(view.MIO().SaveFramesToStream(buffer));

    for (int i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        const ReadResult read = Read(clip, i);
        ASSERT_FALSE(read.failed);
        EXPECT_EQ(read.count, frames.size());
        EXPECT_EQ(read.params.GifImageCount, frames.size());
        EXPECT_EQ(read.params.GifDelay, 5 + i);
        EXPECT_EQ(read.params.GifDisposal, 2);
        EXPECT_EQ(read.params.BitsPerSample, 8);
        EXPECT_EQ(read.params.GifScreenWidth, 30);
        ASSERT_EQ(read.bitmap.format(), QImage::Format_BGR888);
        ASSERT_EQ(read.bitmap.size(), frames[i].size());
        EXPECT_TRUE(read.mask.isNull());
        // What the writer chose for each pixel, through its palette.
        TIOParamsVals p;
        std::atomic<bool> cancel{false};
        // Runs the writer's frame preparation again to learn each pixel's palette index. Each read
        // pixel, stored as blue, green, red, must equal that palette entry.
        const TClipFrame prepared = *PrepareClipFrame(frames[i], p, i == 0, cancel);
        for (int y = 0; y < prepared.height; ++y)
            for (int x = 0; x < prepared.width; ++x) {
                const uint8_t index = prepared.pixels[size_t(y * prepared.width + x)];
                const uint8_t *px = read.bitmap.constScanLine(y) + x * 3;
                ASSERT_EQ(qRgb(px[2], px[1], px[0]),
                          qRgb(prepared.palette[index * 3], prepared.palette[index * 3 + 1],
                               prepared.palette[index * 3 + 2]))
                    << x << "," << y;
            }
        // Frames 0 and 2 are the Stripes frames; the other frames are only compared through the
        // palette.
        if (i == 0 || i == 2) { // few colours: exactly the frame
            EXPECT_EQ(read.bitmap, frames[i]);
        }
    }
    // Reading frame 0 reports progress 0, 30, 70, then 100.
    EXPECT_EQ(Read(clip, 0).progress, (std::vector<int>{0, 30, 70, 100}));
}

TEST(GifFilterReader, ParametersOnlyCountsWithoutDecoding)
{
    GifBuilder gif(3, 2);
    for (int i = 0; i < 12; ++i)
        gif.control(0, i, 0).image(3, 2, {0, 1, 0, 1, 0, 1});
    // In parameters-only mode all 12 frames are counted and the width is reported, but no bitmap
    // is made.
    const ReadResult read = Read(gif.end(), 0, true);
    EXPECT_FALSE(read.failed);
    EXPECT_EQ(read.count, 12);
    EXPECT_EQ(read.params.GifImageCount, 12);
    EXPECT_TRUE(read.bitmap.isNull());
    EXPECT_EQ(read.params.ImageWidth, 3);

    // Image 3 has no control block: its delay, disposal and transparency are 0.
    GifBuilder sparse(2, 1);
    // Disposal is bits 2–4 of the packed byte and transparency is bit 0. So 0x09 gives disposal 2
    // with transparency, 0x04 gives disposal 1 without it, and 0x0D gives disposal 3 with it.
    sparse.control(0x09, 40, 1).image(2, 1, {0, 1});
    sparse.control(0x04, 41, 0).image(2, 1, {0, 1});
    sparse.control(0x0D, 42, 1).image(2, 1, {0, 1});
    sparse.image(2, 1, {0, 1});
    // Counting and decoding must report the same parameters for the same frame.
    for (bool paramsOnly : {true, false}) {
        const ReadResult second = Read(sparse.end(), 1, paramsOnly);
        EXPECT_EQ(second.params.GifDelay, 41);
        EXPECT_EQ(second.params.GifDisposal, 1);
        EXPECT_FALSE(second.params.GifTransparent);
        const ReadResult third = Read(sparse.end(), 3, paramsOnly);
        EXPECT_EQ(third.params.GifDelay, 0);
        EXPECT_EQ(third.params.GifDisposal, 0);
        EXPECT_FALSE(third.params.GifTransparent);
        EXPECT_EQ(third.count, 4);
    }
}

TEST(GifFilterReader, BlackAndWhiteFramesBecomeOneBitBitmaps)
{
    // With nine pixels, each row needs two bytes in Mono, most significant bit first. Row 0
    // (1,0,…,0,1) gives 0x80 0x80, and row 1 (0, seven 1s, 0) gives 0x7F 0x00.
    const std::vector<uint8_t> nine{1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 0};
    const QByteArray blackWhite = GifBuilder(9, 2).image(9, 2, nine).end();
    const ReadResult bw = Read(blackWhite, 0);
    ASSERT_EQ(bw.bitmap.format(), QImage::Format_Mono);
    ASSERT_EQ(bw.bitmap.size(), QSize(9, 2));
    EXPECT_EQ(bw.bitmap.constScanLine(0)[0], 0x80);
    EXPECT_EQ(bw.bitmap.constScanLine(0)[1], 0x80); // the ninth pixel in the top bit
    EXPECT_EQ(bw.bitmap.constScanLine(1)[0], 0x7F);
    EXPECT_EQ(bw.bitmap.constScanLine(1)[1], 0x00);
    EXPECT_EQ(bw.params.BitsPerSample, 1);

    // With white first, the file reads as 24-bit BGR. KeepPalette instead gives Indexed8 with the
    // file's own colours.
    const QByteArray whiteBlack = GifBuilder(9, 2, {qRgb(255, 255, 255), qRgb(0, 0, 0)}).image(9, 2, nine).end();
    EXPECT_EQ(Read(whiteBlack, 0).bitmap.format(), QImage::Format_BGR888);
    const ReadResult palette = Read(whiteBlack, 0, false, true);
    ASSERT_EQ(palette.bitmap.format(), QImage::Format_Indexed8);
    EXPECT_EQ(palette.bitmap.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(palette.bitmap.pixel(1, 0), qRgb(255, 255, 255));
    EXPECT_EQ(palette.params.GifPaletteCount, 2);
}

TEST(GifFilterReader, TransparencyGivesAMaskOnlyWhenAPixelUsesIt)
{
    const QList<QRgb> colours{qRgb(10, 0, 0), qRgb(0, 20, 0), qRgb(0, 0, 30), qRgb(40, 40, 40)};
    // Index 2 is transparent, and pixels 0,2,2,3 give mask values 255, 0, 0, …: opaque pixels get
    // 255 and transparent ones get 0. The transparent colour reported is table entry 2.
    const QByteArray used = GifBuilder(2, 2, colours).control(0x01, 0, 2).image(2, 2, {0, 2, 2, 3}).end();
    const ReadResult read = Read(used, 0);
    ASSERT_FALSE(read.mask.isNull());
    EXPECT_EQ(read.mask.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(read.mask.constScanLine(0)[0], 255);
    EXPECT_EQ(read.mask.constScanLine(0)[1], 0);
    EXPECT_EQ(read.mask.constScanLine(1)[0], 0);
    EXPECT_EQ(read.params.GifTranspColor, qRgb(0, 0, 30));
    EXPECT_TRUE(read.params.GifTransparent);
    EXPECT_TRUE(Read(used, 0, false, false, true).mask.isNull()); // no mask asked for

    // Index 1 is declared transparent, but no pixel uses it, so no mask is made.
    const QByteArray unused = GifBuilder(2, 2, colours).control(0x01, 0, 1).image(2, 2, {0, 2, 2, 3}).end();
    EXPECT_TRUE(Read(unused, 0).mask.isNull());

    // The local table gives the transparent colour when the frame has one.
    const QByteArray local =
        GifBuilder(2, 2, colours).control(0x01, 0, 1).image(2, 2, {0, 1, 1, 0}, {qRgb(1, 2, 3), qRgb(4, 5, 6)}).end();
    EXPECT_EQ(Read(local, 0).params.GifTranspColor, qRgb(4, 5, 6));
}

TEST(GifFilterReader, CommentsOfTheWholeFileAreCollected)
{
    GifBuilder gif(2, 1);
    // Per the expected list, text is cut at an embedded zero byte, and a sub-block holding only a
    // zero adds nothing. Comments from before both frames are returned whatever the index.
    gif.comment({"first", QByteArray("cut\0here", 8), QByteArray("\0", 1)});
    gif.image(2, 1, {0, 1});
    gif.comment({"second"});
    gif.image(2, 1, {1, 0});
    for (int index : {0, 1}) {
        const ReadResult read = Read(gif.end(), index);
        EXPECT_EQ(read.params.GifComments,
                  (QStringList{QStringLiteral("first"), QStringLiteral("cut"), QStringLiteral("second")}));
    }
}

TEST(GifFilterReader, BadAndShortFilesNeverCrash)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        int index;
        bool failed;
        int count;
    };
    // Index 200 lies far past the 2-entry table; at the end, pixel (0,0) of such a frame must read
    // as black.
    std::vector<uint8_t> big(4 * 2, 200); // indices past a 2-entry table
    const QByteArray good = GifBuilder(4, 2).image(4, 2, {0, 1, 1, 0, 1, 1, 0, 0}).end();
    const QByteArray huge = GifBuilder(4, 2).raw(QByteArray::fromHex("2c00000000102710270008")).raw(QByteArray(40, '\x01')).end();
    // Each case gives the expected failure flag and frame count. In the descriptor cut, 13 header
    // bytes, 6 table bytes and 5 of the 10 descriptor bytes are kept, so no frame is counted. A
    // file cut in its image data or without a trailer still yields one frame.
    const std::vector<Case> cases = {
        {"not a GIF", "PNG not a gif at all", 0, true, 0},
        {"header only", GifBuilder(4, 2).bytes().left(13), 0, true, 0},
        {"no trailer", good.chopped(1), 0, false, 1},
        {"cut in the image data", good.left(good.size() - 4), 0, false, 1},
        {"cut in the descriptor", good.left(13 + 6 + 5), 0, false, 0},
        {"index past the images", good, 5, false, 1},
        {"indices past the colour table", GifBuilder(4, 2).image(4, 2, big).end(), 0, false, 1},
        {"10000 x 10000 frame in a small file", huge, 0, true, 0},
        {"frame wider than 16384", GifBuilder(4, 2).raw(QByteArray::fromHex("2c00000000014001000008")).raw(QByteArray(100000, '\x01')).end(), 0, true, 0},
        {"rejected code stream", GifBuilder(4, 2).raw(QByteArray::fromHex("2c00000000040002000000") + QByteArray::fromHex("0c0144") + char(0)).end(), 0, true, 0},
        {"stray bytes between blocks", GifBuilder(4, 2).raw("\x05\x06").image(4, 2, {0, 1, 1, 0, 1, 1, 0, 0}).end(), 0, false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ReadResult read = Read(c.bytes, c.index);
        EXPECT_EQ(read.failed, c.failed);
        EXPECT_EQ(read.count, c.count);
        // The result is ignored; a parameters-only read only has to get through the same damaged
        // bytes.
        Read(c.bytes, c.index, true); // counting reads the same blocks without decoding
    }
    const ReadResult black = Read(GifBuilder(4, 2).image(4, 2, big).end(), 0);
    EXPECT_EQ(black.bitmap.pixel(0, 0), qRgb(0, 0, 0));
}
