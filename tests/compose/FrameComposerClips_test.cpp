/*
 * Checks how TFrameComposer takes each slot's animated GIF clip into composed frames. BeginSlot
 * reads the slot's clip, or takes what PrepareSlot read ahead, directly or on a worker.
 * ShowClipFrame then picks a frame, and ComposeFrame renders it at the frame size. The tests keep
 * that call order. Frames that hold the whole picture show the slot's picture file itself. Read
 * errors carry the reader's message, the clip path and the picture path. The file also compares
 * DecodedClipFrameCount, the frame-by-frame check, with TEffectClipFrames reading the clip whole,
 * on clips damaged at byte offsets that PlainGifLayout finds.
 */
#include "support/ClipFiles.h"
#include "support/DamagedClip.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"

#include "compose/EffectClipFrames.h"
#include "compose/FrameComposer.h"
#include "compose/GifFrame.h"
#include "platform/Error.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

namespace {

QImage Flat(QSize size, QRgb colour)
{
    QImage image(size, QImage::Format_BGR888);
    image.fill(colour);
    return image;
}

// The four colours are distinct and far from white, so a composed frame identifies which clip
// frame it came from. A clip built by WriteClip has at most four frames.
const QRgb kColours[] = {qRgb(200, 0, 0), qRgb(0, 200, 0), qRgb(0, 0, 200), qRgb(250, 250, 0)};

// A clip whose frame k is filled with kColours[k].
QString WriteClip(const TempDir &dir, const QString &name, QSize size, int frames)
{
    QList<QImage> flat;
    for (int k = 0; k < frames; ++k)
        flat << Flat(size, kColours[k]);
    return WriteClipFile(dir, name, flat);
}

// A picture of many colours, more than a clip frame's 256.
QImage Photo(QSize size)
{
    // Gradients in x and y and their product give far more colours than a GIF frame can hold. A
    // clip frame made from this picture therefore differs from the picture itself.
    QImage image(size, QImage::Format_BGR888);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x * 6, y * 8, (x * y * 3) & 0xFF));
    return image;
}

TSlideshowFrameSettings Settings(const QStringList &clips)
{
    // Each clip gets a picture path in a directory that is not there. Tests that keep these paths
    // expect to see them only in error messages.
    TSlideshowFrameSettings settings;
    settings.frameSize = QSize(40, 30);
    settings.frameTime = 200000;
    for (int i = 0; i < clips.size(); ++i)
        settings.pictures << QStringLiteral("/nowhere/%1.png").arg(i);
    settings.clips = clips;
    return settings;
}

} // namespace

TEST(FrameComposerClips, ASlotReadsItsClipOnceAndShowsItsFramesInTurn)
{
    TempDir dir;
    const QString clip = WriteClip(dir, "a.gif", QSize(40, 30), 4);
    TFrameComposer composer(Settings({clip}));
    // BeginSlot reads the whole clip for slot 0, so later frames are picked from memory.
    composer.BeginSlot(0);
    ASSERT_TRUE(QFile::remove(clip)); // every frame comes from what was read
    for (int k = 0; k < 4; ++k) {
        composer.ShowClipFrame(k);
        QImage frame;
        // The second argument of ComposeFrame counts composed frames from 1 upward, as in every
        // test here.
        composer.ComposeFrame(frame, k + 1);
        EXPECT_EQ(frame, Flat(QSize(40, 30), kColours[k])) << k;
    }
    try {
        // Frame 4 of a four-frame clip is out of range. The error joins the reader's text, the
        // clip path and the slot's picture path with CRLF.
        composer.ShowClipFrame(4);
        ADD_FAILURE() << "a frame the clip lacks";
    } catch (const QxError &e) {
        EXPECT_EQ(e.message(), "gif文件中图片序号不能大于或等于4\r\n" + clip + "\r\n/nowhere/0.png");
    }
}

TEST(FrameComposerClips, AClipOfAnotherSizeIsFittedAndTheNextSlotIsReadAhead)
{
    TempDir dir;
    // The first clip is half the frame size and one colour, so scaling it to 40x30 still gives a
    // flat frame to compare.
    const QString small = WriteClip(dir, "small.gif", QSize(20, 15), 2);
    const QString other = WriteClip(dir, "other.gif", QSize(40, 30), 3);
    TSlideshowFrameSettings settings = Settings({small, other});
    settings.readAheadOnWorker = false; // the file goes right after PrepareSlot: read at once
    TFrameComposer composer(std::move(settings));
    composer.BeginSlot(0);
    composer.ShowClipFrame(1);
    QImage frame;
    composer.ComposeFrame(frame, 1);
    EXPECT_EQ(frame, Flat(QSize(40, 30), kColours[1])); // scaled up to the frame

    composer.PrepareSlot(1);
    ASSERT_TRUE(QFile::remove(other));
    // PrepareSlot has already read clip 1, so deleting its file before BeginSlot(1) does not
    // matter.
    composer.BeginSlot(1);
    composer.ShowClipFrame(2);
    composer.ComposeFrame(frame, 2);
    EXPECT_EQ(frame, Flat(QSize(40, 30), kColours[2]));
}

TEST(FrameComposerClips, ClipsReadAheadOnTheWorkerShowTheSameFramesAndRaiseTheSameErrors)
{
    TempDir dir;
    const QSize size(40, 30);
    const QString picture = dir.file("photo.png");
    ASSERT_TRUE(Photo(size).save(picture));
    // Two moving frames and two that hold the picture; a clip that is no GIF;
    // a clip of another size.
    const QString held = WriteClipFile(dir, "held.gif", {Flat(size, kColours[0]), Flat(size, kColours[1]),
                                                       Photo(size), Photo(size)});
    // The broken clip fails slot 1, and the 20x15 clip must be scaled in slot 2. Their frames and
    // errors are then compared across the three reading modes.
    const QString broken = dir.write("broken.gif", "not a GIF at all");
    const QString small = WriteClip(dir, "small.gif", QSize(20, 15), 4);
    TSlideshowFrameSettings settings = Settings({held, broken, small});
    settings.pictures = QStringList{picture, picture, picture};
    settings.clipHeldFrames = 2;

    // Every frame of each slot, or the message its clip raised.
    auto run = [&](bool readAhead, bool worker) {
        settings.readAheadOnWorker = worker;
        TFrameComposer composer(settings);
        QList<QImage> frames;
        QStringList errors;
        for (int slot = 0; slot < 3; ++slot) {
            try {
                composer.BeginSlot(slot);
                for (int k = 0; k < 4; ++k) {
                    composer.ShowClipFrame(k);
                    QImage frame;
                    composer.ComposeFrame(frame, slot * 4 + k + 1);
                    frames << frame;
                }
            } catch (const QxError &e) {
                errors << QStringLiteral("%1: %2").arg(slot).arg(e.message());
            }
            if (readAhead)
                composer.PrepareSlot(slot + 1);
        }
        return std::make_pair(frames, errors);
    };
    const auto direct = run(false, false);
    ASSERT_EQ(direct.first.size(), 8);
    // Slot 1's broken clip gives the one error, and slots 0 and 2 give 4 frames each, 8 in all.
    ASSERT_EQ(direct.second.size(), 1);
    EXPECT_TRUE(direct.second[0].startsWith("1: ") && direct.second[0].endsWith("\r\n" + broken + "\r\n" + picture));
    // Frame 3 of slot 0 is held (clipHeldFrames 2), so it is the PNG picture, not the clip's lossy
    // copy.
    EXPECT_EQ(direct.first[3], Photo(size).convertToFormat(QImage::Format_BGR888)) << "the held frame is the picture";
    // Reading ahead, on the worker or not, must give the same frames and the same single error.
    // The broken clip's failure must therefore surface inside slot 1's try block with the "1: "
    // prefix, not from PrepareSlot.
    for (const bool worker : {true, false}) {
        const auto ahead = run(true, worker);
        EXPECT_EQ(ahead.second, direct.second) << worker;
        ASSERT_EQ(ahead.first.size(), direct.first.size()) << worker;
        for (int i = 0; i < direct.first.size(); ++i)
            EXPECT_TRUE(ahead.first[i] == direct.first[i]) << worker << " frame " << i;
    }
}

TEST(FrameComposerClips, AMissingClipIsAnError)
{
    TempDir dir;
    TFrameComposer composer(Settings({dir.file("gone.gif")}));
    // A clip path with no file behind it fails BeginSlot itself.
    EXPECT_THROW(composer.BeginSlot(0), std::exception);
}

TEST(FrameComposerClips, FramesThatHoldTheWholePictureShowThePictureItselfTheMovingOnesTheClip)
{
    TempDir dir;
    const QSize size(40, 30);
    const QImage photo = Photo(size);
    const QString picture = dir.file("photo.png");
    ASSERT_TRUE(photo.save(picture));
    const QImage c0 = Flat(size, kColours[0]), c1 = Flat(size, kColours[1]), c2 = Flat(size, kColours[2]);
    struct Case {
        const char *what;
        QList<QImage> clip;
        int held;
        QList<bool> showsPicture; // per frame; otherwise the clip frame
    };
    // Take {c0, photo, c2, photo} with held 1: frame 3 is held, and frame 1, a moving frame equal
    // to it, also shows the picture. With held 0, {c0, photo, photo} shows only clip frames, while
    // four photo frames show the picture throughout. A mirrored photo has as many colours but
    // still comes from the clip.
    const Case cases[] = {
        {"two moving, two held", {c0, c1, photo, photo}, 2, {false, false, true, true}},
        {"a held-frame clip", {photo, photo, photo, photo}, 0, {true, true, true, true}},
        {"a held-frame clip with held frames", {photo, photo, photo, photo}, 2, {true, true, true, true}},
        {"a moving frame that came out whole", {c0, photo, c2, photo}, 1, {false, true, false, true}},
        {"the same with held frames left undecoded", {c0, photo, c2, photo, photo, photo}, 3,
         {false, true, false, true, true, true}},
        {"moving only, ending whole", {c0, photo, photo}, 0, {false, false, false}},
        {"moving only", {c0, c1, c2}, 0, {false, false, false}},
        {"a moving frame of many colours", {photo.mirrored(true, false), c1, photo}, 1, {false, false, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case's index in cases names its own clip file, so no case overwrites another's
        // clip.
        const QString clip = WriteClipFile(dir, QStringLiteral("%1.gif").arg(&c - cases), c.clip);
        TSlideshowFrameSettings settings = Settings({clip});
        settings.clipHeldFrames = c.held;
        // No picture file where none is shown: reading it would fail.
        const bool anyPicture = c.showsPicture.contains(true);
        settings.pictures = {anyPicture ? picture : dir.file("nowhere.png")};
        TFrameComposer composer(settings);
        composer.BeginSlot(0);
        QImage clipFrame;
        for (int k = 0; k < c.clip.size(); ++k) {
            composer.ShowClipFrame(k);
            QImage frame;
            composer.ComposeFrame(frame, k + 1);
            LoadGifFrame(clip, clipFrame, k);
            // A moving frame is expected to equal the clip's own decoded frame, converted to the
            // composed frame's BGR888 format.
            const QImage expected = c.showsPicture[k] ? photo : clipFrame.convertToFormat(QImage::Format_BGR888);
            EXPECT_EQ(frame, expected) << "frame " << k;
        }
    }
    // The clip's copy of the picture has lost colours: the test tells them apart.
    QImage held;
    LoadGifFrame(WriteClipFile(dir, "held.gif", {photo}), held, 0);
    EXPECT_NE(held.convertToFormat(QImage::Format_BGR888), photo);
}

TEST(FrameComposerClips, AClipThatCannotBeReadIsNamedWithItsPicture)
{
    TempDir dir;
    const QString clip = dir.write("a.gif", "not a GIF at all");
    TFrameComposer composer(Settings({clip}));
    try {
        composer.BeginSlot(0);
        ADD_FAILURE() << "the clip was read";
    } catch (const QxError &e) {
        EXPECT_TRUE(e.message().endsWith("\r\n" + clip + "\r\n/nowhere/0.png")) << e.message().toStdString();
    }
}

// The count of a clip decoded frame by frame is the count of the clip read
// whole, and a clip that cannot be read whole is refused by both.
TEST(FrameComposerClips, AClipDecodedFrameByFrameCountsAsOneReadWhole)
{
    TempDir dir;
    const QList<QImage> frames = {Photo(QSize(60, 40)), Photo(QSize(60, 40)).mirrored(true, false),
                                  Photo(QSize(60, 40)).mirrored(false, true), Flat(QSize(60, 40), kColours[3])};
    // Three many-coloured 60x40 frames and one flat frame make the clip the four-frame reference
    // that DecodedClipFrameCount must count.
    const QString whole = WriteClipFile(dir, "made.gif", frames);
    EXPECT_EQ(DecodedClipFrameCount(whole), 4);
    const qint64 size = QFileInfo(whole).size();
    const struct {
        const char *name;
        std::function<void(const QString &)> spoil;
    } rows[] = {
        {"whole", [](const QString &) {}},
        {"cut inside its last frame", [&](const QString &clip) { ASSERT_TRUE(QFile::resize(clip, size - 300)); }},
        {"cut after its header", [](const QString &clip) { ASSERT_TRUE(QFile::resize(clip, 40)); }},
        {"damaged inside", [](const QString &clip) { ASSERT_NO_FATAL_FAILURE(DamageClipInside(clip)); }},
        {"not a GIF", [](const QString &clip) { ASSERT_TRUE(QFile::resize(clip, 0)); }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QString clip = dir.file(QString::fromLatin1(row.name).replace(' ', '_') + ".gif");
        ASSERT_TRUE(QFile::copy(whole, clip));
        ASSERT_NO_FATAL_FAILURE(row.spoil(clip));
        // -1 marks a throw. Two throws compare equal, while a count against a throw does not.
        int readWhole = -1, decoded = -1;
        try {
            readWhole = TEffectClipFrames(clip).FrameCount();
        } catch (const std::exception &) {
        }
        try {
            decoded = DecodedClipFrameCount(clip);
        } catch (const std::exception &) {
        }
        EXPECT_EQ(decoded, readWhole);
    }
}

// Held frames before the last are never shown and are not decoded in a run:
// damage there is left to the kept-clip check, which refuses the clip before
// the run. Damage in a frame the slot may show still fails the slot with the
// reader's error.
TEST(FrameComposerClips, OnlyHeldFramesBeforeTheLastAreLeftUndecoded)
{
    TempDir dir;
    const QSize size(40, 30);
    const QImage photo = Photo(size);
    const QString picture = dir.file("photo.png");
    ASSERT_TRUE(photo.save(picture));
    const QList<QImage> frames = {Flat(size, kColours[0]), photo.mirrored(true, false), photo, photo, photo};
    const int held = 3;
    const QString made = WriteClipFile(dir, "made.gif", frames);
    // The layout gives each frame's byte range and the offset of its pixel data, where one byte is
    // overwritten below.
    const QByteArray whole = FileBytes(made);
    ASSERT_FALSE(whole.isEmpty());
    const std::optional<TGifBlockLayout> layout = PlainGifLayout(whole);
    ASSERT_TRUE(layout.has_value());
    ASSERT_EQ(layout->frames.size(), size_t(frames.size()));

    // Every frame of the slot, or the error of reading its clip.
    auto play = [&](const QString &clip, QList<QImage> &shown) {
        TSlideshowFrameSettings settings = Settings({clip});
        settings.pictures = {picture};
        settings.clipHeldFrames = held;
        TFrameComposer composer(settings);
        composer.BeginSlot(0);
        for (int k = 0; k < frames.size(); ++k) {
            composer.ShowClipFrame(k);
            QImage frame;
            composer.ComposeFrame(frame, k + 1);
            shown << frame;
        }
    };
    QList<QImage> sound;
    // The undamaged clip's composed frames are the reference that a damaged clip must match
    // whenever its slot still plays.
    play(made, sound);
    ASSERT_EQ(sound.size(), frames.size());

    for (int damaged = 0; damaged < frames.size(); ++damaged) {
        SCOPED_TRACE(damaged);
        QByteArray bytes = whole;
        bytes[qsizetype(layout->frames[size_t(damaged)].pixelData)] = 12; // a code size the reader refuses
        const QString clip = dir.write(QStringLiteral("damaged%1.gif").arg(damaged), bytes);
        QString readWhole;
        try {
            // The braces make this a temporary. With parentheses, the line would declare a
            // variable named clip.
            TEffectClipFrames{clip};
        } catch (const std::exception &e) {
            readWhole = ExceptionMessage(e);
        }
        ASSERT_FALSE(readWhole.isEmpty());
        EXPECT_THROW(DecodedClipFrameCount(clip), std::exception) << "the kept-clip check refuses it";

        // With 5 frames and held 3, frames 2, 3 and 4 are held, and the last is still decoded.
        // Only damage in frame 2 or 3 lets the slot play, giving the same frames as the undamaged
        // clip.
        const bool leftUndecoded = damaged >= frames.size() - held && damaged < frames.size() - 1;
        QList<QImage> shown;
        try {
            play(clip, shown);
            EXPECT_TRUE(leftUndecoded) << "the slot showed a damaged frame";
            EXPECT_EQ(shown, sound);
        } catch (const QxError &e) {
            EXPECT_FALSE(leftUndecoded) << e.message().toStdString();
            // Damage in any frame the slot decodes fails the slot with the whole-clip reader's
            // message, then the clip path and the picture path.
            EXPECT_EQ(e.message(), readWhole + "\r\n" + clip + "\r\n" + picture);
        }
        if (leftUndecoded) { // asked for all the same, the frame reads as the reader reads it
            // These lines read the undamaged file. Given the held count, TEffectClipFrames still
            // renders a held frame it skipped, and the result equals the frame from a read without
            // a held count.
            TEffectClipFrames clipFrames(made, held);
            QImage frame, expected;
            clipFrames.RenderFrame(damaged, frame);
            TEffectClipFrames(made).RenderFrame(damaged, expected);
            EXPECT_EQ(frame, expected);
        }
    }
}

// The kept-clip check decodes a frame written byte for byte like an earlier
// one once, and still refuses a clip with any frame damaged, a repeated one
// too.
TEST(FrameComposerClips, TheClipCheckRefusesADamagedRepeatedFrame)
{
    TempDir dir;
    const QSize size(40, 30);
    const QList<QImage> frames = {Photo(size).mirrored(true, false), Photo(size), Photo(size), Photo(size)};
    const QString made = WriteClipFile(dir, "made.gif", frames);
    const QByteArray whole = FileBytes(made);
    ASSERT_FALSE(whole.isEmpty());
    const std::optional<TGifBlockLayout> layout = PlainGifLayout(whole);
    ASSERT_TRUE(layout.has_value());
    ASSERT_EQ(layout->frames.size(), size_t(frames.size()));
    // Frames 1 to 3 are the same photo. The last is asserted to be written byte for byte like
    // frame 1.
    const TGifBlockLayout::Frame &held = layout->frames.back();
    ASSERT_EQ(whole.mid(held.begin, held.end - held.begin),
              whole.mid(layout->frames[1].begin, layout->frames[1].end - layout->frames[1].begin))
        << "the held frames are written alike";
    EXPECT_EQ(DecodedClipFrameCount(made), frames.size());
    // Each frame is damaged in turn, including the last, which repeats frame 1. The frame-by-frame
    // count must throw every time.
    for (int damaged = 0; damaged < frames.size(); ++damaged) {
        QByteArray bytes = whole;
        bytes[qsizetype(layout->frames[size_t(damaged)].pixelData)] = 12; // a code size the reader refuses
        const QString clip = dir.write(QStringLiteral("damaged%1.gif").arg(damaged), bytes);
        EXPECT_THROW(DecodedClipFrameCount(clip), std::exception) << damaged;
    }
}
