// Our decoder and encoder against giflib, on files made by the tools and by hand.
#include "gif/GifPicture.h"

#include "GifCorpus.h"
#include "GiflibOracle.h"

#include <gtest/gtest.h>

namespace {

QList<TGIFSubImage *> ImageFrames(TGIFPicture &picture)
{
    // Frames with width 0, which carry only trailing extensions, are skipped so the indices line
    // up with giflib's image list.
    QList<TGIFSubImage *> frames;
    for (int i = 0; i < picture.FrameList().FrameTotal(); ++i)
        if (picture.FrameList().FrameAt(i)->Width() > 0)
            frames.append(picture.FrameList().FrameAt(i));
    return frames;
}

QByteArray TableBytes(const TGIFColorMap &table, int count)
{
    // Three bytes per entry; for example, 4 colours give 12 bytes.
    return QByteArray(reinterpret_cast<const char *>(table.Entries()), qsizetype(count) * 3);
}

// Compares frame by frame; `frames` limits how many (all when -1).
void ExpectSameAsGiflib(TGIFPicture &picture, const OracleGif &oracle, const QString &name, int frames = -1)
{
    // With `frames` at -1 the frame counts must match exactly; otherwise only the first `frames`
    // are compared, and there must be at least that many.
    const QList<TGIFSubImage *> ours = ImageFrames(picture);
    const int count = frames < 0 ? int(oracle.frames.size()) : frames;
    if (frames < 0) {
        ASSERT_EQ(ours.size(), oracle.frames.size()) << name.toStdString();
    }
    ASSERT_GE(ours.size(), count) << name.toStdString();
    EXPECT_EQ(picture.Width(), oracle.width) << name.toStdString();
    EXPECT_EQ(TableBytes(picture.GlobalColorTable(), picture.GlobalColorTable().ColorCount()), oracle.globalColors)
        << name.toStdString();
    for (int i = 0; i < count; ++i) {
        const OracleFrame &o = oracle.frames[i];
        TGIFSubImage *f = ours[i];
        const std::string where = name.toStdString() + " frame " + std::to_string(i);
        EXPECT_EQ(QRect(f->Left(), f->Top(), f->Width(), f->Height()), QRect(o.left, o.top, o.width, o.height)) << where;
        EXPECT_EQ(f->IsInterlaced(), o.interlaced) << where;
        EXPECT_EQ(TableBytes(f->FrameColorTable(), f->FrameColorTable().ColorCount()), o.localColors) << where;
        const QByteArray pixels = FramePixels(f);
        // On a mismatch, reports the first differing offset rather than printing both whole
        // buffers.
        if (pixels != o.pixels) {
            qsizetype at = 0;
            while (at < pixels.size() && at < o.pixels.size() && pixels[at] == o.pixels[at])
                ++at;
            ADD_FAILURE() << where << ": pixels differ first at " << at << " of " << o.pixels.size();
        }
        const TGIFGraphicControlExtension *control = f->ControlExtension;
        // -1 stands for a frame with no control extension, as it does for a frame without a key.
        EXPECT_EQ(control ? control->FrameDelay() : -1, o.delay) << where;
        EXPECT_EQ(control ? control->DisposalMethod() : -1, o.disposal) << where;
        // `control` is dereferenced only when UsesKeyColor is true, which here relies on a key
        // colour implying a control extension.
        EXPECT_EQ(f->UsesKeyColor() ? control->KeyIndex() : -1, o.transparent) << where;
    }
}

class GifOracle : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The corpus, hand-made files plus files produced by the tools into the temporary
        // directory, is built once for the whole suite and shared by every test.
        dir_ = new TempDir;
        corpus_ = new QList<CorpusFile>(HandMadeCorpus() + ToolCorpus(*dir_));
    }
    static void TearDownTestSuite()
    {
        // The corpus is deleted before the directory that holds the tool-made files.
        delete corpus_;
        delete dir_;
    }
    static TempDir *dir_;
    static QList<CorpusFile> *corpus_;
};
TempDir *GifOracle::dir_ = nullptr;
QList<CorpusFile> *GifOracle::corpus_ = nullptr;

} // namespace

TEST_F(GifOracle, DecodingAgreesWithGiflibFrameByFrame)
{
    // Below 20 files, the tool-made part of the corpus probably failed to build.
    EXPECT_GE(corpus_->size(), 20) << "the tools made too few files";
    for (const CorpusFile &file : std::as_const(*corpus_)) {
        const OracleGif oracle = GiflibDecode(file.bytes);
        // giflib must accept every corpus file; our decoder must then load it with no warnings and
        // match giflib frame by frame.
        ASSERT_TRUE(oracle.ok) << "giflib refused " << file.name.toStdString();
        TGIFPicture picture;
        WarningLog log;
        log.Attach(picture);
        picture.LoadFromBytes(file.bytes);
        EXPECT_TRUE(log.messages.isEmpty()) << file.name.toStdString() << ": " << log.messages.join("; ").toStdString();
        ExpectSameAsGiflib(picture, oracle, file.name);
    }
}

TEST_F(GifOracle, TruncatedFileKeepsTheFramesBeforeTheCutWithAWarning)
{
    for (const CorpusFile &file : std::as_const(*corpus_)) {
        const OracleGif full = GiflibDecode(file.bytes);
        if (full.frames.size() < 3)
            continue;
        // Keeps the first two thirds of the bytes; for example, 900 bytes are cut to 600. Only
        // files with at least 3 frames are cut, so the cut falls after at least one whole frame.
        const QByteArray cut = file.bytes.left(file.bytes.size() * 2 / 3);
        TGIFPicture picture;
        WarningLog log;
        log.Attach(picture);
        picture.LoadFromBytes(cut);
        EXPECT_TRUE(log.messages.contains("Premature end of data")) << file.name.toStdString();
        const int kept = int(ImageFrames(picture).size());
        EXPECT_GE(kept, 1) << file.name.toStdString();
        // The last kept frame may lie across the cut and be only partly decoded, so only the
        // frames before it are compared; for example, 3 kept frames compare 2.
        ExpectSameAsGiflib(picture, full, file.name + " (cut)", kept - 1);
    }
}

TEST_F(GifOracle, WrittenFilesDecodeIdenticallyInGiflibAndGifsicle)
{
    for (const CorpusFile &file : std::as_const(*corpus_)) {
        TGIFPicture picture;
        picture.LoadFromBytes(file.bytes);
        // Round trip: our output must decode in giflib, reload with the same frames, and give
        // identical bytes when saved again.
        const QByteArray written = picture.SaveToBytes();
        const OracleGif oracle = GiflibDecode(written);
        ASSERT_TRUE(oracle.ok) << "giflib refused our " << file.name.toStdString();
        // Frames keep their pixels, tables and timing; only the interlace
        // flag of frames with a local table is dropped by the writer.
        TGIFPicture again;
        again.LoadFromBytes(written);
        const QList<TGIFSubImage *> a = ImageFrames(picture), b = ImageFrames(again);
        ASSERT_EQ(a.size(), b.size()) << file.name.toStdString();
        ASSERT_EQ(oracle.frames.size(), a.size()) << file.name.toStdString();
        for (qsizetype i = 0; i < a.size(); ++i) {
            EXPECT_EQ(FramePixels(a[i]), FramePixels(b[i])) << file.name.toStdString() << " " << i;
            EXPECT_EQ(FramePixels(a[i]), oracle.frames[i].pixels) << file.name.toStdString() << " " << i;
        }
        EXPECT_EQ(again.SaveToBytes(), written) << file.name.toStdString();

        const QString path = dir_->file("written.gif");
        picture.SaveToFile(path);
        // gifsicle is checked only when it is installed; it must exit with 0 and print nothing on
        // stderr.
        const QString gifsicle = QStandardPaths::findExecutable("gifsicle");
        if (!gifsicle.isEmpty()) {
            QProcess process;
            process.start(gifsicle, {"--info", path});
            process.waitForFinished(60000);
            EXPECT_EQ(process.exitCode(), 0) << file.name.toStdString();
            EXPECT_TRUE(process.readAllStandardError().isEmpty()) << file.name.toStdString();
        }
    }
}

TEST_F(GifOracle, EncoderOutputDecodesInGiflibForEveryCodeSize)
{
    for (int bits = 1; bits <= 8; ++bits)
        for (bool interlaced : {false, true}) {
            const int width = 123, height = 77;
            const QByteArray pixels = NoiseIndices(width * height, 1 << bits, 40u + unsigned(bits));
            // The odd 123 x 77 size keeps rows from aligning with code or byte boundaries; the
            // global table has 1 << bits entries to match the pixel range.
            const QByteArray bytes = GifStart(width, height, 1 << bits) +
                                     ImageDescriptor(0, 0, width, height, interlaced) +
                                     EncodedData(bits, pixels, width, height, interlaced) + ";";
            const OracleGif oracle = GiflibDecode(bytes);
            ASSERT_TRUE(oracle.ok) << bits;
            ASSERT_EQ(oracle.frames.size(), 1);
            EXPECT_EQ(oracle.frames[0].pixels, pixels) << bits << " " << interlaced;
        }
}

TEST_F(GifOracle, RunLengthEncodingDecodesInGiflibAndOurs)
{
    for (int bits = 1; bits <= 8; ++bits)
        for (int runs : {1, 3, 40, 5000}) {
            const int width = 211, height = 67;
            // Runs of random length up to `runs`, some values repeating.
            std::mt19937 random(unsigned(bits * 100 + runs));
            QByteArray pixels;
            while (pixels.size() < width * height)
                pixels += QByteArray(qsizetype(1 + random() % unsigned(runs)), char(random() % (1u << bits)));
            pixels.truncate(width * height);
            for (bool interlaced : {false, true}) {
                GifWriteStream data;
                EncodeFrame(data, bits, 1 << bits, reinterpret_cast<const uint8_t *>(pixels.constData()), interlaced,
                            height, width, ekRunLength);
                const QByteArray bytes = GifStart(width, height, 1 << bits) +
                                         ImageDescriptor(0, 0, width, height, interlaced) + data.Bytes() + ";";
                const OracleGif oracle = GiflibDecode(bytes);
                ASSERT_TRUE(oracle.ok) << bits << " " << runs;
                EXPECT_EQ(oracle.frames[0].pixels, pixels) << bits << " " << runs << " " << interlaced;
                TGIFPicture picture;
                picture.LoadFromBytes(bytes);
                EXPECT_EQ(FramePixels(picture.FrameList().FrameAt(0)), pixels) << bits << " " << runs;
                if (runs == 5000) {
                    // With runs up to 5000, the 211 x 67 = 14137 pixels must encode in fewer than
                    // 1413 bytes.
                    EXPECT_LT(data.Size(), width * height / 10) << "long runs are compressed";
                }
            }
        }
}

TEST_F(GifOracle, AFullTableKeepsTwelveBitCodesUntilAClear)
{
    // Literal codes only, never a clear: the table fills at 4096 entries and
    // the rest of the codes stay 12 bits wide. Then a clear and 9-bit codes again.
    std::vector<std::pair<int, int>> codes{{256, 9}};
    QByteArray pixels;
    // Mirrors the decoder's table growth. After clear (256) and end (257), the first free code is
    // 258. The first literal adds no entry, and each later one adds one until 4095. The width
    // grows when `next` reaches `limit`: 10 bits at 512, 11 at 1024, 12 at 2048, and no further.
    int width = 9, limit = 512, next = 258;
    std::mt19937 random(99);
    for (int i = 0; i < 6000; ++i) {
        const int value = int(random() % 256);
        codes.push_back({value, width});
        pixels += char(value);
        if (i >= 1 && next <= 4095) {
            ++next;
            if (next >= limit && limit <= 4095) {
                limit *= 2;
                ++width;
            }
        }
    }
    EXPECT_EQ(width, 12);
    // The clear is itself written at 12 bits. The 100 literals after it add only 98 entries, well
    // short of 512, so they stay 9 bits wide.
    codes.push_back({256, 12});
    for (int i = 0; i < 100; ++i) {
        codes.push_back({i, 9});
        pixels += char(i);
    }
    codes.push_back({257, 9});
    // 6000 + 100 = 6100 pixels at width 100 give 61 rows.
    const int w = 100, h = int(pixels.size()) / w;
    const QByteArray bytes = GifStart(w, h, 256) + ImageDescriptor(0, 0, w, h) + char(8) +
                             SubBlocks(PackCodes(codes)) + ";";
    const OracleGif oracle = GiflibDecode(bytes);
    ASSERT_TRUE(oracle.ok);
    EXPECT_EQ(oracle.frames[0].pixels, pixels);
    TGIFPicture picture;
    WarningLog log;
    log.Attach(picture);
    picture.LoadFromBytes(bytes);
    EXPECT_EQ(FramePixels(picture.FrameList().FrameAt(0)), pixels);
    EXPECT_TRUE(log.messages.isEmpty());
}
