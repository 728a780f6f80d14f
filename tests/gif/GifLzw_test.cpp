/*
 * Exercises the LZW encoder and decoder on their own. Encode runs EncodeFrame into a write stream.
 * Decode builds a one-frame picture with a given size, interlace bit and optional key, runs
 * DecodePixels over a read stream, and returns the pixels, the collected warnings and the stream
 * position where decoding stopped. The cases cover golden bytes, round trips at every code size,
 * the table clear, hand-packed codes, an early end code, one-byte sub-blocks, interlace order,
 * damaged input and a self-referencing table.
 */
#include "gif/GifLzwDecoder.h"
#include "gif/GifLzwEncoder.h"
#include "gif/GifPicture.h"

#include "GifFixtures.h"
#include "support/ErrorOf.h"

#include <gtest/gtest.h>

#include <random>

namespace {

QByteArray Encode(int bits, int colours, const QByteArray &pixels, int width, int height, bool interlaced = false)
{
    GifWriteStream out;
    // EncodeFrame takes height before width.
    EncodeFrame(out, bits, colours, reinterpret_cast<const uint8_t *>(pixels.constData()), interlaced, height, width);
    return out.Bytes();
}

// Decodes image data into a fresh frame of the given size.
struct Decoded {
    QByteArray pixels;
    QStringList warnings;
    int64_t endPosition = 0;
};

Decoded Decode(const QByteArray &data, int width, int height, bool interlaced = false, int key = -1)
{
    TGIFPicture picture;
    Decoded result;
    picture.OnFormatWarning = [&](const void *, int, const QString &m) { result.warnings << m; };
    auto *frame = new TGIFSubImage(&picture);
    picture.FrameList().AppendItem(frame);
    frame->Descriptor.Width = uint16_t(width);
    frame->Descriptor.Height = uint16_t(height);
    // 0x40 is the interlace flag in the packed field of a GIF image descriptor.
    frame->Descriptor.PackedFields = interlaced ? 0x40 : 0;
    if (key >= 0) {
        auto *control = new TGIFGraphicControlExtension(frame);
        frame->FrameExtensions().AppendItem(control);
        control->Key = uint8_t(key);
        control->SetHasKeyColor(true);
    }
    GifReadStream stream(data);
    DecodePixels(*frame, stream);
    result.pixels = FramePixels(frame);
    // The final position shows how many bytes the decoder consumed, which lets tests check that it
    // stops at the block terminator.
    result.endPosition = stream.Position();
    return result;
}

QByteArray RandomIndices(int count, int colours, unsigned seed, int runLength = 1)
{
    // The fixed seed makes every run reproducible.
    std::mt19937 random(seed);
    QByteArray pixels(count, '\0');
    // Values come in runs of `runLength`, and the last run is cut at `count`; for example, count 7
    // with runLength 3 gives runs starting at 0, 3 and 6, the last one pixel long.
    for (int i = 0; i < count; i += runLength)
        for (int j = i; j < std::min(count, i + runLength); ++j)
            pixels[j] = char(random() % unsigned(colours));
    return pixels;
}

} // namespace

TEST(GifLzw, OnePixelGoldenBytes)
{
    // Each expected stream is a code-size byte of 2 (used even for one-bit pixels), one
    // length-prefixed sub-block of codes, and a zero terminator; a width of 0 encodes no pixels,
    // and its sub-block is shorter.
    EXPECT_EQ(Encode(1, 2, QByteArray(1, '\0'), 1, 1), QByteArray("\x02\x02\x44\x01\x00", 5));
    EXPECT_EQ(Encode(1, 2, QByteArray(1, '\1'), 1, 1), QByteArray("\x02\x02\x4C\x01\x00", 5));
    EXPECT_EQ(Encode(1, 2, QByteArray(), 0, 1), QByteArray("\x02\x01\x05\x00", 4));
}

TEST(GifLzw, PixelOutsideTheColourCountIsRefused)
{
    // With a colour count of 3 only indices 0..2 are valid, so index 3 must be refused.
    EXPECT_EQ(ErrorOf([] { Encode(2, 3, QByteArray("\x00\x03", 2), 2, 1); }), "Color not in color table");
}

TEST(GifLzw, EncodeDecodeRoundTripsForEveryCodeSize)
{
    for (int bits = 1; bits <= 8; ++bits) {
        for (bool interlaced : {false, true}) {
            const int width = 97, height = 61;
            // Run lengths vary from 1 to 3 with `bits`, and the seed also follows `bits`, so each
            // code size gets different data.
            const QByteArray pixels = RandomIndices(width * height, 1 << bits, unsigned(bits), bits % 3 + 1);
            const Decoded back = Decode(Encode(bits, 1 << bits, pixels, width, height, interlaced), width, height,
                                        interlaced);
            EXPECT_EQ(back.pixels, pixels) << bits << " " << interlaced;
            EXPECT_TRUE(back.warnings.isEmpty()) << back.warnings.join(";").toStdString();
        }
    }
}

TEST(GifLzw, LongInputsPassTheTableClear)
{
    // 8-bit noise fills the table many times over: codes stay at 12 bits
    // until the clear, then start again at 9.
    const int width = 700, height = 300;
    // 700 x 300 = 210000 random bytes, far more than one 4096-entry table covers.
    const QByteArray pixels = RandomIndices(width * height, 256, 7);
    const QByteArray data = Encode(8, 256, pixels, width, height);
    EXPECT_EQ(Decode(data, width, height).pixels, pixels);
}

TEST(GifLzw, DecodesHandMadeCodes)
{
    // m = 2: clear 4, end 5. Codes: clear, 1, 6 (not yet defined: 1 1), end.
    const QByteArray data = char(2) + SubBlocks(PackCodes({{4, 3}, {1, 3}, {6, 3}, {5, 3}}));
    const Decoded d = Decode(data + "\x3B", 3, 1);
    EXPECT_EQ(d.pixels, QByteArray("\x01\x01\x01", 3));
    // The position must equal the data length: the 0x3B appended after it is left unread.
    EXPECT_EQ(d.endPosition, data.size());
}

TEST(GifLzw, EndCodeEarlyKeepsTheFillValueAndSkipsTheRest)
{
    // 5 of 12 pixels, the end code, then junk codes in the same and a later sub-block.
    const QByteArray codes = PackCodes({{8, 4}, {1, 4}, {2, 4}, {3, 4}, {0, 4}, {1, 4}, {9, 4}, {2, 4}, {2, 4}});
    // After the code block comes a further 2-byte junk sub-block, then the terminator, which the
    // decoder must skip over without taking them as pixels.
    const QByteArray data = QByteArray(1, char(3)) + char(codes.size()) + codes + "\x02\x55\x55" + char(0);
    for (int key : {-1, 7}) {
        const Decoded d = Decode(data + "\x3B", 12, 1, false, key);
        const char fill = key < 0 ? 0 : 7;
        EXPECT_EQ(d.pixels, QByteArray("\x01\x02\x03\x00\x01", 5) + QByteArray(7, fill));
        EXPECT_EQ(d.endPosition, data.size()) << "the next block is not eaten as pixel data";
    }
}

TEST(GifLzw, OneByteSubBlocksAtTwelveBitWidth)
{
    const int width = 300, height = 200;
    const QByteArray pixels = RandomIndices(width * height, 256, 3);
    const QByteArray data = Encode(8, 256, pixels, width, height);
    // Re-cut the code stream into sub-blocks of one byte each.
    QByteArray raw;
    // Walks the sub-blocks from byte 1, after the code-size byte, joining each block's data until
    // the zero-length terminator.
    for (qsizetype at = 1; data[at] != 0; at += 1 + uint8_t(data[at]))
        raw += data.mid(at + 1, uint8_t(data[at]));
    // Sub-blocks of one byte make almost every 12-bit code straddle a block boundary.
    const Decoded d = Decode(data.left(1) + SubBlocks(raw, 1), width, height);
    EXPECT_EQ(d.pixels, pixels);
}

TEST(GifLzw, InterlacedRowsOfHeightTenFollowThePasses)
{
    // Row r of the file carries value r; the frame must hold rows 0, 8, 4, 2, 6, 1, 3, 5, 7, 9 in that order.
    QByteArray inFileOrder;
    for (int r = 0; r < 10; ++r)
        inFileOrder += QByteArray(4, char(r));
    const QByteArray data = Encode(4, 16, inFileOrder, 4, 10);
    const Decoded d = Decode(data, 4, 10, true);
    // These are the four GIF interlace passes: every 8th row from 0 (rows 0 and 8), every 8th from
    // 4 (row 4), every 4th from 2 (rows 2 and 6), and every 2nd from 1 (rows 1, 3, 5, 7, 9).
    const int order[10] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
    for (int r = 0; r < 10; ++r)
        EXPECT_EQ(d.pixels[order[r] * 4], char(r)) << r;
}

TEST(GifLzw, DamagedDataEndsWithTheCodecsErrorsOrWarnings)
{
    struct Case { const char *name; QByteArray data; QString error; QStringList warnings; };
    // A code size of 12 throws. Empty input decodes silently. A length byte of 0xC8 (200) with 2
    // bytes behind it, or data with no terminator, warns "Premature end of data". A single code
    // for 16 pixels under-runs the bit buffer. An end code straight after clear stops quietly.
    const Case cases[] = {
        {"code size above 11", QByteArray("\x0C\x01\x00\x00", 4), "Invalid LZW code size", {}},
        {"no data", QByteArray(), "(no error)", {}},
        {"sub-block longer than the data", QByteArray("\x02\xC8\x44\x01", 4), "(no error)",
         {"Premature end of data"}},
        {"data ends without a terminator", QByteArray("\x02\x01\x44", 3), "(no error)",
         {"Premature end of data"}},
        {"codes run out before the pixels", char(2) + SubBlocks(PackCodes({{4, 3}, {1, 3}})), "(no error)",
         {"Decoder bit buffer under-run"}},
        {"end code right after clear", char(2) + SubBlocks(PackCodes({{4, 3}, {5, 3}, {1, 3}})), "(no error)", {}},
    };
    for (const Case &c : cases) {
        Decoded d;
        // ErrorOf gives "(no error)" when nothing was thrown; warnings are compared only in that
        // case, since a thrown error leaves `d` unset.
        EXPECT_EQ(ErrorOf([&] { d = Decode(c.data, 4, 4); }), c.error) << c.name;
        if (c.error == "(no error)") {
            EXPECT_EQ(d.warnings, c.warnings) << c.name;
        }
    }
}

TEST(GifLzw, CircularTableRaises)
{
    // m = 2. After clear the first code 7 is taken as is; entry 6 gets prefix 7,
    // then entry 7 prefix 6: the next code 6 walks 6 -> 7 -> 6 ...
    const QByteArray data = char(2) + SubBlocks(PackCodes({{4, 3}, {7, 3}, {6, 3}, {6, 3}, {6, 4}}));
    EXPECT_EQ(ErrorOf([&] { Decode(data, 64, 1); }), "Circular decoder table entry");
}
