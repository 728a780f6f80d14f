#include "gif/ClipLzw.h"

#include "support/ErrorOf.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

QByteArray Encode(const std::vector<uint8_t> &pixels, int width, int height, int bits, bool interlaced = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    LzwEncode(buffer, height, width, interlaced, pixels.data(), bits);
    return bytes;
}

// Decodes `bytes` as one frame; `consumed` receives how far the decoder moved.
std::vector<uint8_t> Decode(QByteArray bytes, int width, int height, bool interlaced, qint64 &consumed,
                            uint8_t fill = 0xEE)
{
    std::vector<uint8_t> out(size_t(width) * height, fill);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    LzwDecode(buffer, height, width, out.data(), interlaced);
    consumed = buffer.pos();
    return out;
}

// Packs codes of the given widths, least significant bits first, into
// sub-blocks after a code-size byte, as a hand-made code stream.
class CodeStream {
public:
    explicit CodeStream(int codeSize) : codeSize_(codeSize) {}
    void put(int code, int width)
    {
        accumulator_ |= uint64_t(code) << held_;
        held_ += width;
        while (held_ >= 8) {
            bytes_ += char(accumulator_ & 0xFF);
            accumulator_ >>= 8;
            held_ -= 8;
        }
    }
    QByteArray finish()
    {
        if (held_ > 0)
            bytes_ += char(accumulator_ & 0xFF);
        QByteArray out(1, char(codeSize_));
        for (qsizetype i = 0; i < bytes_.size(); i += 255) {
            const QByteArray block = bytes_.mid(i, 255);
            out += char(block.size());
            out += block;
        }
        out += char(0);
        return out;
    }

private:
    int codeSize_;
    uint64_t accumulator_ = 0;
    int held_ = 0;
    QByteArray bytes_;
};

// The codes of a stream written by LzwEncode, read with the widths a GIF
// decoder uses (no deferred clear); stops after the end code.
std::vector<int> ListCodes(const QByteArray &encoded)
{
    const int codeSize = uint8_t(encoded[0]);
    QByteArray data;
    for (qsizetype i = 1; i < encoded.size() && encoded[i] != 0; i += 1 + uint8_t(encoded[i]))
        data += encoded.mid(i + 1, uint8_t(encoded[i]));
    const int clear = 1 << codeSize;
    std::vector<int> codes;
    int width = codeSize + 1, next = clear + 2;
    bool first = true;
    uint64_t accumulator = 0;
    int held = 0;
    qsizetype index = 0;
    for (;;) {
        while (held < width && index < data.size()) {
            accumulator |= uint64_t(uint8_t(data[index++])) << held;
            held += 8;
        }
        if (held < width)
            break;
        const int code = int(accumulator & ((1u << width) - 1));
        accumulator >>= width;
        held -= width;
        codes.push_back(code);
        if (code == clear + 1)
            break;
        if (code == clear) {
            width = codeSize + 1;
            next = clear + 2;
            first = true;
            continue;
        }
        if (!first && next < 4096 && ++next == (1 << width) && width < 12)
            ++width;
        first = false;
    }
    return codes;
}

std::vector<uint8_t> RandomPixels(size_t count, int colours, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> pixels(count);
    for (auto &p : pixels)
        p = uint8_t(random() % colours);
    return pixels;
}

} // namespace

TEST(ClipLzw, OnePixelIsTheShortestStream)
{
    EXPECT_EQ(Encode({0}, 1, 1, 8).toHex(' '), "08 04 00 01 04 04 00");
    EXPECT_EQ(Encode({0}, 1, 1, 1).toHex(' '), "02 02 44 01 00");
    EXPECT_EQ(Encode({0}, 1, 1, 2).toHex(' '), "02 02 44 01 00");
}

TEST(ClipLzw, EightBitFramesStartWithClear256AndUse254ByteBlocks)
{
    const auto pixels = RandomPixels(200 * 100, 256, 1);
    const QByteArray encoded = Encode(pixels, 200, 100, 8);
    ASSERT_EQ(uint8_t(encoded[0]), 8);
    const std::vector<int> codes = ListCodes(encoded);
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(codes.front(), 256);
    EXPECT_EQ(codes.back(), 257);
    // Every sub-block but the last is 254 bytes; the terminator closes them.
    qsizetype i = 1;
    std::vector<int> sizes;
    while (i < encoded.size() && encoded[i] != 0) {
        sizes.push_back(uint8_t(encoded[i]));
        i += 1 + uint8_t(encoded[i]);
    }
    ASSERT_EQ(i, encoded.size() - 1);
    ASSERT_GT(sizes.size(), 2u);
    for (size_t k = 0; k + 1 < sizes.size(); ++k)
        EXPECT_EQ(sizes[k], 254) << k;
    EXPECT_GE(sizes.back(), 1);
    EXPECT_LE(sizes.back(), 254);
}

TEST(ClipLzw, AFullTableIsFollowedByAClearAndTheInitialWidth)
{
    const auto pixels = RandomPixels(300 * 300, 256, 2);
    const std::vector<int> codes = ListCodes(Encode(pixels, 300, 300, 8));
    // The first clear after the start comes once codes 258..4095 are used.
    size_t clearAt = 0;
    for (size_t i = 1; i < codes.size() && !clearAt; ++i)
        if (codes[i] == 256)
            clearAt = i;
    EXPECT_EQ(clearAt, size_t(1 + (4096 - 258) + 1));
    // ListCodes reads 9-bit codes after the clear; a wrong width would derail it.
    EXPECT_EQ(codes.back(), 257);
}

TEST(ClipLzw, RoundTrips)
{
    struct Case {
        const char *name;
        int width, height, bits, colours;
        bool interlaced;
    } const cases[] = {
        {"1x1", 1, 1, 8, 256, false},
        {"two colours, code size 2", 37, 11, 1, 2, false},
        {"16 colours", 64, 48, 4, 16, false},
        {"256 colours, several clears", 320, 240, 8, 256, false},
        {"interlaced height 3", 5, 3, 8, 256, true},
        {"interlaced height 5", 7, 5, 8, 256, true},
        {"interlaced height 19", 13, 19, 3, 8, true},
        {"one column", 1, 40, 8, 256, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto pixels = RandomPixels(size_t(c.width) * c.height, c.colours, 7);
        const QByteArray encoded = Encode(pixels, c.width, c.height, c.bits, c.interlaced);
        qint64 consumed = 0;
        EXPECT_EQ(Decode(encoded + "tail", c.width, c.height, c.interlaced, consumed), pixels);
        EXPECT_EQ(consumed, encoded.size());
    }

    // One colour: the longest strings, and the table fills several times.
    const std::vector<uint8_t> flat(1000 * 1000, 3);
    qint64 consumed = 0;
    EXPECT_EQ(Decode(Encode(flat, 1000, 1000, 8), 1000, 1000, false, consumed), flat);
}

TEST(ClipLzw, InterlacedFramesSendTheirRowsInPassOrder)
{
    // Each row holds its own number; a plain decode shows the sending order.
    for (auto [height, order] : {std::pair{3, std::vector<uint8_t>{0, 2, 1}},
                                 std::pair{5, std::vector<uint8_t>{0, 4, 2, 1, 3}},
                                 std::pair{10, std::vector<uint8_t>{0, 8, 4, 2, 6, 1, 3, 5, 7, 9}}}) {
        std::vector<uint8_t> rows(height);
        for (int y = 0; y < height; ++y)
            rows[y] = uint8_t(y);
        qint64 consumed = 0;
        EXPECT_EQ(Decode(Encode(rows, 1, height, 4, true), 1, height, false, consumed), order);
    }
}

TEST(ClipLzw, TheEncoderRefusesIndicesOutsideTheCodeSize)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const std::vector<uint8_t> pixels{0, 1, 4, 2};
    EXPECT_NE(ErrorOf([&] { LzwEncode(buffer, 2, 2, false, pixels.data(), 2); }), "(no error)");
    EXPECT_TRUE(bytes.isEmpty());
    const std::vector<uint8_t> fits{0, 1, 3, 2};
    EXPECT_EQ(ErrorOf([&] { LzwEncode(buffer, 2, 2, false, fits.data(), 1); }), "(no error)");
}

TEST(ClipLzw, AFirstCodeAfterClearAboveTheLiteralsGivesIndexZero)
{
    CodeStream stream(2); // clear 4, end 5, first free 6
    stream.put(4, 3);
    stream.put(7, 3);
    stream.put(5, 3);
    qint64 consumed = 0;
    const QByteArray bytes = stream.finish();
    EXPECT_EQ(Decode(bytes, 2, 1, false, consumed), (std::vector<uint8_t>{0, 0xEE}));
    EXPECT_EQ(consumed, bytes.size());
}

TEST(ClipLzw, AStreamWithoutALeadingClearDecodesAsWithIt)
{
    // Encoders should start with a clear code but need not: the table starts
    // out as a clear leaves it, and the first code adds no entry.
    struct Case {
        const char *name;
        int bits;
        std::vector<uint8_t> pixels;
    };
    std::vector<uint8_t> runs(40 * 30);
    for (size_t i = 0; i < runs.size(); ++i)
        runs[i] = uint8_t((i / 7) % 3);
    const Case cases[] = {
        {"2-bit noise", 2, RandomPixels(40 * 30, 4, 3)},
        {"8-bit noise", 8, RandomPixels(40 * 30, 256, 4)},
        {"long runs", 2, runs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray encoded = Encode(c.pixels, 40, 30, c.bits);
        const int codeSize = uint8_t(encoded[0]);
        QByteArray data;
        for (qsizetype i = 1; encoded[i] != 0; i += 1 + uint8_t(encoded[i]))
            data += encoded.mid(i + 1, uint8_t(encoded[i]));
        // The same bits from the second code on.
        CodeStream stream(codeSize);
        for (qint64 bit = codeSize + 1; bit < data.size() * 8; ++bit)
            stream.put((uint8_t(data[bit / 8]) >> (bit % 8)) & 1, 1);
        qint64 consumed = 0;
        const QByteArray bytes = stream.finish();
        EXPECT_EQ(Decode(bytes, 40, 30, false, consumed), c.pixels);
        EXPECT_EQ(consumed, bytes.size());
    }
}

TEST(ClipLzw, MalformedStreamsPutTheDeviceBack)
{
    qint64 consumed = -1;
    // Code size outside 2..9.
    Decode(QByteArray::fromHex("0c0144 00"), 1, 1, false, consumed);
    EXPECT_EQ(consumed, 0);
    Decode(QByteArray::fromHex("010144 00"), 1, 1, false, consumed);
    EXPECT_EQ(consumed, 0);

    // A code above the next free code.
    CodeStream ahead(2);
    ahead.put(4, 3);
    ahead.put(1, 3);
    ahead.put(7, 3); // next free is 6
    ahead.put(5, 3);
    const auto pixels = Decode(ahead.finish(), 4, 1, false, consumed);
    EXPECT_EQ(consumed, 0);
    EXPECT_EQ(pixels[0], 1); // what was decoded stays

    // A table that stays full without a clear (a deferred clear).
    CodeStream deferred(2);
    int width = 3, next = 6;
    deferred.put(4, width);
    deferred.put(0, width);
    while (next < 4096) {
        deferred.put(0, width);
        if (++next == (1 << width) && width < 12)
            ++width;
    }
    deferred.put(1, 12);
    deferred.put(1, 12);
    deferred.put(5, 12);
    Decode(deferred.finish(), 4096, 2, false, consumed, 0);
    EXPECT_EQ(consumed, 0);
}

TEST(ClipLzw, ShortDataAndSurplusPixelsStayInsideTheFrame)
{
    // Data cut in the middle: what was decoded stays, the rest keeps its fill,
    // and the device ends after the (short) data.
    const auto pixels = RandomPixels(40 * 40, 256, 3);
    QByteArray encoded = Encode(pixels, 40, 40, 8);
    QByteArray cut = encoded.left(300);
    qint64 consumed = 0;
    const auto decoded = Decode(cut, 40, 40, false, consumed);
    EXPECT_EQ(consumed, cut.size());
    EXPECT_TRUE(std::equal(decoded.begin(), decoded.begin() + 150, pixels.begin()));
    EXPECT_EQ(decoded.back(), 0xEE);

    // Eight pixels of data for a 2 x 2 interlaced frame: the surplus is
    // dropped instead of wrapping round onto row 0.
    const std::vector<uint8_t> eight{1, 2, 3, 4, 9, 9, 9, 9};
    const auto small = Decode(Encode(eight, 2, 4, 4), 2, 2, true, consumed);
    EXPECT_EQ(small, (std::vector<uint8_t>{1, 2, 3, 4}));
}
