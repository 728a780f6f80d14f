// Damaged GIF files: seeded mutations of the corpus (bit flips, cut lengths,
// huge sizes) must end in the codec's exception or warnings, never a crash,
// a hang or an allocation beyond the limits. Run it in the sanitizer build.
#include "gif/GifPicture.h"

#include "GifCorpus.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Offsets of the size fields of the logical screen and of every image
// descriptor that a sequential scan of the blocks finds.
QList<qsizetype> SizeFieldOffsets(const QByteArray &bytes)
{
    QList<qsizetype> offsets{6, 8};
    for (qsizetype at = 13; at + 10 <= bytes.size(); ++at)
        if (bytes[at] == ',' && at > 0 && bytes[at - 1] == 0)
            offsets << at + 5 << at + 7;
    return offsets;
}

QByteArray Mutate(const QByteArray &original, std::mt19937 &random)
{
    QByteArray bytes = original;
    switch (random() % 4) {
    case 0: // bit flips
        for (unsigned n = 1 + random() % 8; n > 0; --n)
            bytes[qsizetype(random() % unsigned(bytes.size()))] ^= char(1 << (random() % 8));
        break;
    case 1: // cut
        bytes.truncate(qsizetype(random() % unsigned(bytes.size())));
        break;
    case 2: { // a huge width or height
        const QList<qsizetype> offsets = SizeFieldOffsets(bytes);
        const qsizetype at = offsets[qsizetype(random() % unsigned(offsets.size()))];
        const int values[] = {0xFFFF, 16385, 0x8000, 0};
        const int v = values[random() % 4];
        bytes[at] = char(v & 0xFF);
        bytes[at + 1] = char(v >> 8);
        break;
    }
    default: // random bytes over a stretch
        for (qsizetype at = qsizetype(random() % unsigned(bytes.size())), n = 1 + random() % 16;
             n > 0 && at < bytes.size(); --n, ++at)
            bytes[at] = char(random());
        break;
    }
    return bytes;
}

struct MutatedFile {
    std::string where; // the corpus file and the round
    QByteArray bytes;
};

// `rounds` seeded mutations of files picked from the corpus.
std::vector<MutatedFile> MutatedCorpus(const QList<CorpusFile> &corpus, unsigned seed, int rounds)
{
    std::mt19937 random(seed);
    std::vector<MutatedFile> files;
    for (int round = 0; round < rounds; ++round) {
        const CorpusFile &file = corpus[qsizetype(random() % unsigned(corpus.size()))];
        QByteArray bytes = Mutate(file.bytes, random);
        files.push_back({file.name.toStdString() + " round " + std::to_string(round), std::move(bytes)});
    }
    return files;
}

} // namespace

TEST(GifRobustness, MutatedFilesFailOnlyWithTheCodecsErrors)
{
    TempDir dir;
    const QList<CorpusFile> corpus = HandMadeCorpus() + ToolCorpus(dir);
    ASSERT_FALSE(corpus.isEmpty());
    const std::vector<MutatedFile> files = MutatedCorpus(corpus, 20261212, 1500);
    int loaded = 0, refused = 0;
    for (int round = 0; round < int(files.size()); ++round) {
        const QByteArray &bytes = files[size_t(round)].bytes;
        const std::string &where = files[size_t(round)].where;
        TGIFPicture picture;
        picture.EncoderKind = round % 2 ? ekRunLength : ekLZW;
        // Every third file is read as the viewers read it, cut to its screen.
        picture.CutFramesToScreen = round % 3 == 0;
        int warnings = 0;
        picture.OnFormatWarning = [&](const void *, int, const QString &) { ++warnings; };
        try {
            picture.LoadFromBytes(bytes);
            ++loaded;
        } catch (const GIFException &) {
            ++refused;
        } catch (const std::exception &e) {
            ADD_FAILURE() << where << ": " << e.what();
        }
        // Whatever was read stays usable: within the limits, renderable and writable.
        int64_t total = 0;
        for (int i = 0; i < picture.FrameList().FrameTotal(); ++i) {
            TGIFSubImage *frame = picture.FrameList().FrameAt(i);
            total += frame->PixelDataSize();
            if (picture.CutFramesToScreen && picture.Width() > 0 && picture.Height() > 0 && !frame->FrameEmpty()) {
                // On the screen, or one pixel where it lies off it.
                EXPECT_LE(frame->Width(), std::max(1, picture.Width() - frame->Left())) << where;
                EXPECT_LE(frame->Height(), std::max(1, picture.Height() - frame->Top())) << where;
            }
            try {
                frame->RenderedBitmap();
            } catch (const GIFException &) {
            } catch (const std::exception &e) {
                ADD_FAILURE() << where << " rendering: " << e.what();
            }
        }
        EXPECT_LE(total, MaxGifPicturePixels) << where;
        try {
            picture.SaveToBytes();
        } catch (const GIFException &) {
        } catch (const std::exception &e) {
            ADD_FAILURE() << where << " writing: " << e.what();
        }
    }
    // The mutations reach both outcomes.
    EXPECT_GT(loaded, 100);
    EXPECT_GT(refused, 10);
}

TEST(GifRobustness, AFileOfManyTinyFramesLoadsInLinearTime)
{
    // 60 000 one-pixel frames in under a megabyte: checking the picture's
    // pixel limit must not walk every earlier frame for each new one.
    const int count = 60000;
    QByteArray bytes = GifStart(1, 1, 2);
    for (int i = 0; i < count; ++i)
        bytes += ImageDescriptor(0, 0, 1, 1) + QByteArray(i % 2 ? "\x02\x02\x4C\x01\x00" : "\x02\x02\x44\x01\x00", 5);
    bytes += ';';
    TGIFPicture picture;
    picture.LoadFromBytes(bytes);
    ASSERT_EQ(picture.FrameList().FrameTotal(), count);
    EXPECT_EQ(picture.FrameList().FrameAt(count - 1)->PixelAt(0, 0), 1);
    EXPECT_EQ(picture.FrameList().PixelTotal(), count);
}

namespace {

// What a load decides: refused (and with which error), or the frames it
// read with their sizes, and the warnings on the way.
struct LoadOutcome {
    QString error;
    QList<QRect> frames;
    QStringList warnings;
    int64_t heldPixels = 0;
};

LoadOutcome Load(const QByteArray &bytes, bool dropPixels)
{
    LoadOutcome outcome;
    TGIFPicture picture;
    picture.DropPixelsOnLoad = dropPixels;
    picture.OnFormatWarning = [&](const void *, int, const QString &message) { outcome.warnings << message; };
    try {
        picture.LoadFromBytes(bytes);
    } catch (const GIFException &e) {
        outcome.error = QString::fromUtf8(e.what());
    }
    for (int i = 0; i < picture.FrameList().FrameTotal(); ++i) {
        const TGIFSubImage *frame = picture.FrameList().FrameAt(i);
        outcome.frames << QRect(frame->Left(), frame->Top(), frame->Width(), frame->Height());
        outcome.heldPixels += frame->PixelDataSize();
    }
    return outcome;
}

} // namespace

// A load that lets each frame's pixels go decides what a whole load decides,
// on sound and damaged files alike, and holds no pixels.
TEST(GifRobustness, ALoadThatDropsPixelsDecidesAsAWholeLoad)
{
    TempDir dir;
    const QList<CorpusFile> corpus = HandMadeCorpus() + ToolCorpus(dir);
    ASSERT_FALSE(corpus.isEmpty());
    std::vector<MutatedFile> files = MutatedCorpus(corpus, 20261213, 600);
    for (const CorpusFile &file : corpus)
        files.push_back({file.name.toStdString() + " as made", file.bytes});
    int refused = 0;
    for (const MutatedFile &file : files) {
        SCOPED_TRACE(file.where);
        const LoadOutcome whole = Load(file.bytes, false);
        const LoadOutcome dropped = Load(file.bytes, true);
        EXPECT_EQ(dropped.error, whole.error);
        EXPECT_EQ(dropped.frames, whole.frames);
        EXPECT_EQ(dropped.warnings, whole.warnings);
        EXPECT_EQ(dropped.heldPixels, 0);
        refused += !whole.error.isEmpty();
    }
    EXPECT_GT(refused, 5);

    // Frames that fit the pixel budget one by one but not all together:
    // three of 2^29 pixels, each coded by a few bytes.
    QByteArray budget = GifStart(32768, 16384, 4);
    for (int i = 0; i < 3; ++i)
        budget += ImageDescriptor(0, 0, 32768, 16384) + PlainImageData(QByteArray(4, '\1'));
    budget += ';';
    EXPECT_EQ(Load(budget, false).error, "Image is too large");
    EXPECT_EQ(Load(budget, true).error, "Image is too large");
}
