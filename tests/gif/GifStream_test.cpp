/*
 * Exercises the GIF block reader and writer on bytes built by the fixtures. Damaged but readable
 * streams load with warnings, while fatal ones throw and leave the stream where loading began.
 * Extension blocks, header fields and files come back out of the writer. Load runs a load while a
 * WarningLog collects the warnings in order, and ErrorOf turns any thrown error into its message,
 * "(no error)" when nothing is thrown.
 */
#include "gif/GifLzwEncoder.h"
#include "gif/GifPicture.h"

#include "GifFixtures.h"
#include "support/ErrorOf.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Image data of w x h pixels all of index `value` (2-bit code size).
QByteArray Data(int w, int h, int value = 1)
{
    // EncodeFrame takes the height before the width, so w and h go in as h, w.
    GifWriteStream out;
    const QByteArray pixels(w * h, char(value));
    EncodeFrame(out, 2, 4, reinterpret_cast<const uint8_t *>(pixels.constData()), false, h, w);
    return out.Bytes();
}

// The defaults give a 2x2 frame at the origin, filling the 2x2 screens used below.
QByteArray Image(int w = 2, int h = 2, int value = 1)
{
    return ImageDescriptor(0, 0, w, h) + Data(w, h, value);
}

struct Loaded {
    // On the heap, so the picture keeps its address when a Loaded is returned by value after the
    // log was attached to it.
    std::unique_ptr<TGIFPicture> picture = std::make_unique<TGIFPicture>();
    WarningLog log;
    QString error;
};

Loaded Load(const QByteArray &bytes)
{
    Loaded l;
    l.log.Attach(*l.picture);
    l.error = ErrorOf([&] { l.picture->LoadFromBytes(bytes); });
    return l;
}

// Introducer 0x21 with the comment label 0xFE.
QByteArray Comment(const QByteArray &text)
{
    return QByteArray("\x21\xFE", 2) + SubBlocks(text);
}

// Introducer 0x21 with the application label 0xFF, then the identifier's length byte and the
// identifier; subBlocks must bring their own terminator.
QByteArray AppBlock(const QByteArray &identifier, const QByteArray &subBlocks)
{
    return QByteArray("\x21\xFF", 2) + char(identifier.size()) + identifier + subBlocks;
}

} // namespace

TEST(GifStream, HeaderVariantsAndStrayBytes)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        int frames;
        QStringList warnings;
    };
    const QByteArray start = GifStart(2, 2, 4);
    // Frame counts include a frame holding only extensions: the comment after the one image makes
    // 2. A stray byte ends the read after the first frame. A cut inside image data keeps the
    // partial frame, while a cut inside a descriptor does not.
    const Case cases[] = {
        {"lower-case signature, odd version", GifStart(2, 2, 4, "gif12x") + Image() + ";", 1, {}},
        {"four bytes before the header", QByteArray("abcd") + start + Image() + ";", 1, {}},
        {"zero bytes before and between blocks", start + QByteArray(3, '\0') + Image() + QByteArray(2, '\0') + Image() + ";", 2, {}},
        {"no trailer", start + Image(), 1, {}},
        {"stray byte between frames", start + Image() + "\x99" + Image() + ";", 1,
         {"Unknown GIF block type", "Invalid Image trailer"}},
        {"zero after an extension", start + GraphicControl(5) + QByteArray(1, '\0') + Image() + ";", 2,
         {"Invalid extension introducer"}},
        {"comment after the last image", start + Image() + Comment("bye") + ";", 2, {}},
        {"frame of size 0 takes the screen", start + ImageDescriptor(0, 0, 0, 2) + Data(2, 2) + ";", 1,
         {"Image exceeds Logical Screen size"}},
        {"file cut inside an image descriptor", start + Image() + ImageDescriptor(0, 0, 2, 2).left(6), 1,
         {"Premature end of data"}},
        {"file cut inside image data", start + Image() + Image(40, 40).left(20), 2, {"Premature end of data"}},
    };
    for (const Case &c : cases) {
        Loaded l = Load(c.bytes);
        // No case throws; the frame count and the exact warnings, in order, show how the reader
        // recovered.
        EXPECT_EQ(l.error, "(no error)") << c.name;
        EXPECT_EQ(l.picture->FrameList().FrameTotal(), c.frames) << c.name;
        EXPECT_EQ(l.log.messages, c.warnings) << c.name;
    }
}

TEST(GifStream, FatalErrorsLeaveTheStreamWhereTheLoadBegan)
{
    struct Case { const char *name; QByteArray bytes; QString error; };
    const QByteArray start = GifStart(2, 2, 4);
    // An identifier of 5 bytes is refused here, while ApplicationBlocks reads one of 12.
    const Case cases[] = {
        {"not a GIF", QByteArray("PNG\r\n\x1a\n....----"), "Invalid GIF signature"},
        {"too short", QByteArray("GIF8"), "Premature end of data"},
        {"unregistered label", start + "\x21\x77\x00" + Image(), "Unknown extension type"},
        {"identifier block of 5", start + AppBlock("ABCDE", QByteArray(1, '\0')) + Image(), "Unsupported Application Extension block size"},
        {"short loop value", start + AppBlock("NETSCAPE2.0", QByteArray("\x02\x01\x00\x00", 4)) + Image(), "Invalid GIF data"},
        {"code size 12", start + ImageDescriptor(0, 0, 2, 2) + "\x0C\x01\x00\x00" + Image(), "Invalid LZW code size"},
    };
    for (const Case &c : cases) {
        TGIFPicture picture;
        // Two leading bytes and Seek(2) make the load's start differ from the buffer's start, so
        // the position check tells a restore to 2 from a rewind to 0.
        GifReadStream stream(QByteArray("xx") + c.bytes);
        stream.Seek(2);
        EXPECT_EQ(ErrorOf([&] { picture.LoadFromStream(stream); }), c.error) << c.name;
        EXPECT_EQ(stream.Position(), 2) << c.name;
    }
}

TEST(GifStream, ApplicationBlocks)
{
    const QByteArray start = GifStart(2, 2, 4);
    const QByteArray unknownData = QByteArray("\x03xyz\x02pq", 7) + char(0);
    // All three blocks precede the image, so they become extensions of frame 0 in file order.
    // ANIMEXTS1.0 is read as the same loop extension as NETSCAPE2.0, and the others keep their
    // sub-blocks as raw data.
    Loaded l = Load(start + AppBlock("ANIMEXTS1.0", QByteArray("\x03\x01\x05\x00\x05\x02\x10\x00\x00\x00\x00", 11)) +
                    AppBlock("SOMEAPP1xyz", unknownData) + AppBlock("TWELVEBYTES!", SubBlocks("data")) + Image() + ";");
    ASSERT_EQ(l.error, "(no error)");
    TGIFSubImage *frame = l.picture->FrameList().FrameAt(0);
    ASSERT_EQ(frame->FrameExtensions().FrameTotal(), 3);
    auto *loop = dynamic_cast<TGIFAppExtNSLoop *>(frame->FrameExtensions().ExtensionAt(0));
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->LoopCount, 5);
    EXPECT_EQ(loop->BufferSize, 16u);
    auto *unknown = dynamic_cast<TGIFUnknownAppExtension *>(frame->FrameExtensions().ExtensionAt(1));
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->DataBlocks, (QList<QByteArray>{"xyz", "pq"}));
    auto *twelve = dynamic_cast<TGIFUnknownAppExtension *>(frame->FrameExtensions().ExtensionAt(2));
    ASSERT_NE(twelve, nullptr);
    EXPECT_EQ(twelve->DataBlocks, QList<QByteArray>{"data"});

    const QByteArray saved = l.picture->SaveToBytes();
    EXPECT_TRUE(saved.contains(AppBlock("ANIMEXTS1.0", QByteArray("\x03\x01\x05\x00\x05\x02\x10\x00\x00\x00\x00", 11))));
    EXPECT_TRUE(saved.contains(AppBlock("SOMEAPP1xyz", unknownData)));
    // With a buffer size of 0 the writer leaves out the buffer sub-block, so the block carries 5
    // data bytes.
    loop->BufferSize = 0;
    EXPECT_TRUE(l.picture->SaveToBytes().contains(AppBlock("ANIMEXTS1.0", QByteArray("\x03\x01\x05\x00\x00", 5))));
}

TEST(GifStream, CommentLinesAreCutIntoSubBlocks)
{
    TGIFPicture picture;
    auto *frame = new TGIFSubImage(&picture);
    picture.AppendFrame(frame);
    frame->FrameColorTable().AddColor(0);
    frame->PlaceFrame(0, 0, 1, 1);
    auto *comment = new TGIFCommentExtension(frame);
    // The writer cuts the 300-byte line into sub-blocks of 255 and 45, and the empty line adds no
    // sub-block.
    comment->CommentLines = {QByteArray(300, 'c'), QByteArray()};
    frame->FrameExtensions().AppendItem(comment);
    const QByteArray saved = picture.SaveToBytes();
    EXPECT_TRUE(saved.contains(QByteArray("\x21\xFE\xFF", 3) + QByteArray(255, 'c') + char(45) + QByteArray(45, 'c') + char(0)));
    TGIFPicture back;
    back.LoadFromBytes(saved);
    auto *read = dynamic_cast<TGIFCommentExtension *>(back.FrameList().FrameAt(0)->FrameExtensions().ExtensionAt(0));
    ASSERT_NE(read, nullptr);
    // Each sub-block reads back as its own line, so the long line returns as two and the empty one
    // is gone.
    EXPECT_EQ(read->CommentLines, (QList<QByteArray>{QByteArray(255, 'c'), QByteArray(45, 'c')}));
}

TEST(GifStream, WritingRecomputesTheTableFieldsAndVersion)
{
    // Global table of 2 colours, a frame with 256 local colours read interlaced.
    QByteArray bytes = GifStart(3, 3, 2, "GIF87a") + ImageDescriptor(0, 0, 3, 3, true, 256);
    GifWriteStream data;
    const QByteArray pixels("\x00\x01\x02\x03\x04\x05\x06\x07\x08", 9);
    // Code size 8 for 256 colours; true matches the interlaced descriptor.
    EncodeFrame(data, 8, 256, reinterpret_cast<const uint8_t *>(pixels.constData()), true, 3, 3);
    bytes += data.Bytes() + ";";
    Loaded l = Load(bytes);
    ASSERT_EQ(l.error, "(no error)");
    ASSERT_EQ(l.log.messages, QStringList{});
    ASSERT_EQ(l.picture->FrameList().FrameTotal(), 1);
    // The reader gives the pixels back in row order despite the interlacing.
    EXPECT_EQ(FramePixels(l.picture->FrameList().FrameAt(0)), pixels);
    const QByteArray saved = l.picture->SaveToBytes();
    EXPECT_EQ(saved.left(6), "GIF87a");
    // Size field 0 means 2^(0+1) = 2 entries, so the table takes 6 bytes after the 13-byte header
    // and the separator sits at 19.
    EXPECT_EQ(uint8_t(saved[10]), 0x80 | 0x70 | 0x00); // global table, resolution 7, 2 entries
    EXPECT_EQ(saved.mid(13 + 6, 1), ","); // exactly 2 entries follow
    // The descriptor's flag byte comes 9 bytes after the separator. 0x87 sets the local table with
    // size field 7, so 2^8 = 256 entries, and clears the interlace bit, so the frame is written in
    // row order.
    EXPECT_EQ(uint8_t(saved[13 + 6 + 9]), 0x87); // local table, not interlaced
    Loaded back = Load(saved);
    EXPECT_EQ(FramePixels(back.picture->FrameList().FrameAt(0)), pixels);
}

TEST(GifStream, AnimationLayoutAsTheVideoToolWritesIt)
{
    TGIFPicture picture;
    for (int i = 0; i < 2; ++i) {
        QImage bitmap(2, 1, QImage::Format_Indexed8);
        bitmap.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        bitmap.fill(uint(i));
        // AppendFrame returns the new frame's index.
        EXPECT_EQ(picture.AppendFrame(bitmap), i);
    }
    TGIFSubImage *first = picture.FrameList().FrameAt(0);
    first->FrameExtensions().AppendItem(new TGIFAppExtNSLoop(first));
    for (int i = 0; i < 2; ++i) {
        TGIFSubImage *frame = picture.FrameList().FrameAt(i);
        auto *control = new TGIFGraphicControlExtension(frame);
        control->SetFrameDelay(uint16_t(10 + i));
        frame->FrameExtensions().AppendItem(control);
    }
    const QByteArray saved = picture.SaveToBytes();
    // Width 2, height 1 and flag byte 0, so no global table is written.
    EXPECT_EQ(saved.left(13), QByteArray("GIF89a\x02\x00\x01\x00\x00\x00\x00", 13));
    // The loop block, with count 0, comes right after the header and before the first frame's
    // graphic control block of delay 10.
    EXPECT_EQ(saved.mid(13, 19 + 8), QByteArray("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19) + GraphicControl(10));
    EXPECT_TRUE(saved.endsWith(';'));
    // An empty picture fails to save with this message.
    EXPECT_EQ(ErrorOf([] { TGIFPicture().SaveToBytes(); }), "Unsupported GIF version");
}

TEST(GifStream, ADamagedSeparatorIsWrittenBackAsAValidOne)
{
    QByteArray descriptor = ImageDescriptor(0, 0, 2, 2);
    descriptor[0] = char(0x99);
    Loaded l = Load(GifStart(2, 2, 4) + GraphicControl(5) + descriptor + Data(2, 2) + ";");
    ASSERT_EQ(l.error, "(no error)");
    // A separator of 0x99 after a graphic control block gives one warning; the writer emits a
    // proper separator, so the re-read warns of nothing.
    EXPECT_EQ(l.log.messages, QStringList{"Invalid extension introducer"});
    ASSERT_EQ(l.picture->FrameList().FrameTotal(), 1);
    Loaded back = Load(l.picture->SaveToBytes());
    EXPECT_EQ(back.log.messages, QStringList{});
    ASSERT_EQ(back.picture->FrameList().FrameTotal(), 1);
    EXPECT_EQ(FramePixels(back.picture->FrameList().FrameAt(0)), QByteArray(4, '\1'));
}

TEST(GifStream, ProgressIsReportedFromStartToEnd)
{
    struct Report {
        TProgressStage stage;
        int percent;
        bool redraw;
        QString message;
    };
    QList<Report> reports;
    TGIFPicture picture;
    picture.OnProgress = [&](const void *, TProgressStage stage, int percent, bool redraw, const QString &message) {
        reports.append({stage, percent, redraw, message});
    };
    picture.LoadFromBytes(GifStart(2, 2, 4) + Image() + Image() + ";");
    // Two frames give 4 reports: starting, two running, then ending at 100 with a redraw.
    ASSERT_EQ(reports.size(), 4);
    EXPECT_EQ(reports.first().stage, TProgressStage::psStarting);
    EXPECT_EQ(reports[1].stage, TProgressStage::psRunning);
    EXPECT_EQ(reports.last().stage, TProgressStage::psEnding);
    EXPECT_EQ(reports.last().percent, 100);
    EXPECT_TRUE(reports.last().redraw);
    EXPECT_EQ(reports.last().message, "Loading...");

    reports.clear();
    EXPECT_EQ(ErrorOf([&] { picture.LoadFromBytes("GIF89a\x01"); }), "Premature end of data");
    // A failed load still sends an ending report, at 0 percent.
    EXPECT_EQ(reports.last().stage, TProgressStage::psEnding);
    EXPECT_EQ(reports.last().percent, 0);
}

TEST(GifStream, SavedFilesReadBackAndAFailedSaveKeepsTheOldFile)
{
    TempDir dir;
    const QString path = dir.file("out.gif");
    TGIFPicture picture;
    picture.LoadFromBytes(GifStart(2, 2, 4) + GraphicControl(9) + Image(2, 2, 3) + ";");
    picture.SaveToFile(path);
    TGIFPicture back;
    back.LoadFromFile(path);
    ASSERT_EQ(back.FrameList().FrameTotal(), 1);
    EXPECT_EQ(FramePixels(back.FrameList().FrameAt(0)), QByteArray(4, '\3'));
    EXPECT_EQ(back.FrameList().FrameAt(0)->ControlExtension->FrameDelay(), 9);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    // The failed save leaves the earlier file's bytes untouched.
    EXPECT_EQ(ErrorOf([&] { TGIFPicture().SaveToFile(path); }), "Unsupported GIF version");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}
