/*
 * Writes and reads the LZW-compressed data of a GIF frame. The data is a code-size byte, then
 * codes packed least significant bit first into length-prefixed sub-blocks, then a zero
 * terminator. Encoder finds known strings in an open-addressing hash keyed by next byte and prefix
 * code, widening codes up to 12 bits and emitting a clear code when 4096 codes are used. LzwDecode
 * gathers all sub-blocks first, then Decoder rebuilds strings from prefix and suffix arrays in
 * InterlacedRows order; a bad code size or malformed codes rewind the device to where the data
 * began.
 */
#include "gif/ClipLzw.h"

#include "gif/GifException.h"
#include "platform/Error.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <vector>

namespace {

// 12 bits is the widest code GIF allows.
constexpr int kMaxBits = 12;
constexpr int kMaxCode = 1 << kMaxBits; // 4096: the table is full at this code
constexpr int kHashSize = 5003;         // prime, about 80 % occupancy at 4096 codes
constexpr int kHashShift = 4;           // 8 minus the doublings of 5003 up to 65536
// Data bytes per sub-block before it is written with its length byte.
constexpr int kBlockSize = 254;

class Encoder {
public:
    Encoder(int codeSize, std::vector<char> &out) : out_(out)
    {
        // For codeSize 8, codes start 9 bits wide, clear is 256, end is 257 and the first free
        // code is 258.
        initBits_ = codeSize + 1;
        bits_ = initBits_;
        maxCode_ = (1 << bits_) - 1;
        clearCode_ = 1 << codeSize;
        endCode_ = clearCode_ + 1;
        freeCode_ = clearCode_ + 2;
    }

    void encode(const uint8_t *pixels, int width, int height, bool interlaced)
    {
        InterlacedRows rows(height, interlaced);
        int row = rows.first();
        const uint8_t *line = pixels + size_t(row) * width;
        int column = 1;
        // The first pixel is the initial prefix, so scanning continues at column 1; the hash is
        // emptied and a clear code opens the stream.
        int prefix = line[0];
        keys_.fill(-1);
        output(clearCode_);
        for (;;) {
            if (column == width) {
                row = rows.next(row);
                if (row >= height)
                    break;
                line = pixels + size_t(row) * width;
                column = 0;
            }
            const int c = line[column++];
            // key packs the byte above 12 bits of prefix, and the first probe (c << 4) ^ prefix
            // stays below 4096, inside the table.
            const int key = (c << kMaxBits) + prefix;
            int h = (c << kHashShift) ^ prefix;
            if (keys_[h] == key) {
                prefix = codes_[h];
                continue;
            }
            if (keys_[h] >= 0) {
                // On a collision the search walks backwards by kHashSize - h (1 from slot 0),
                // wrapping round; h ends at the slot a new entry will take.
                const int step = h == 0 ? 1 : kHashSize - h;
                bool found = false;
                do {
                    h -= step;
                    if (h < 0)
                        h += kHashSize;
                    if (keys_[h] == key) {
                        prefix = codes_[h];
                        found = true;
                        break;
                    }
                } while (keys_[h] > 0);
                if (found)
                    continue;
            }
            // No longer match: the prefix's code goes out, and the byte starts the next string,
            // added as a new code while codes remain.
            output(prefix);
            prefix = c;
            if (freeCode_ < kMaxCode) {
                codes_[h] = uint16_t(freeCode_++);
                keys_[h] = key;
            } else {
                // clearPending_ makes output restore the initial width only after this clear code
                // has gone out at the old width.
                keys_.fill(-1);
                freeCode_ = clearCode_ + 2;
                clearPending_ = true;
                output(clearCode_);
            }
        }
        output(prefix);
        output(endCode_);
    }

private:
    void output(int code)
    {
        accumulator_ &= (1u << accumulatedBits_) - 1;
        accumulator_ |= uint32_t(code) << accumulatedBits_;
        accumulatedBits_ += bits_;
        while (accumulatedBits_ >= 8) {
            putByte(uint8_t(accumulator_));
            accumulator_ >>= 8;
            accumulatedBits_ -= 8;
        }
        // The width grows after the code that filled the current width: with 9 bits, once
        // freeCode_ passes 511, codes become 10 bits. At 12 bits maxCode_ is 4096, which freeCode_
        // never exceeds.
        if (freeCode_ > maxCode_ || clearPending_) {
            if (clearPending_) {
                bits_ = initBits_;
                maxCode_ = (1 << bits_) - 1;
                clearPending_ = false;
            } else {
                ++bits_;
                maxCode_ = bits_ == kMaxBits ? kMaxCode : (1 << bits_) - 1;
            }
        }
        if (code == endCode_) {
            // The end code flushes the partial byte, zero-padded above, and the last short block.
            while (accumulatedBits_ > 0) {
                putByte(uint8_t(accumulator_));
                accumulator_ >>= 8;
                accumulatedBits_ = std::max(accumulatedBits_ - 8, 0);
            }
            flushBlock();
        }
    }

    void putByte(uint8_t byte)
    {
        block_[blockCount_++] = char(byte);
        if (blockCount_ == kBlockSize)
            flushBlock();
    }

    void flushBlock()
    {
        if (blockCount_ == 0)
            return;
        out_.push_back(char(blockCount_));
        out_.insert(out_.end(), block_.begin(), block_.begin() + blockCount_);
        blockCount_ = 0;
    }

    std::vector<char> &out_;
    int initBits_, bits_, maxCode_, clearCode_, endCode_, freeCode_;
    bool clearPending_ = false;
    uint32_t accumulator_ = 0;
    int accumulatedBits_ = 0;
    std::array<int32_t, kHashSize> keys_;
    std::array<uint16_t, kHashSize> codes_{};
    std::array<char, kBlockSize> block_;
    int blockCount_ = 0;
};

// Bit reader over the gathered data of one frame; never reads past it.
class CodeReader {
public:
    explicit CodeReader(const QByteArray &data) : data_(data) {}
    // Bits not yet read.
    qint64 bitsLeft() const { return qint64(data_.size() - next_) * 8 + held_; }
    bool wholeBytesLeft() const { return next_ < data_.size(); }
    // Reads a code of `width` bits, least significant first; false when the
    // data holds fewer bits.
    bool read(int width, int &code)
    {
        if (bitsLeft() < width)
            return false;
        while (held_ < width) {
            // Bytes join above the held bits, so codes come out least significant bit first, as
            // GIF packs them.
            accumulator_ |= uint32_t(uint8_t(data_[next_++])) << held_;
            held_ += 8;
        }
        code = int(accumulator_ & ((1u << width) - 1));
        accumulator_ >>= width;
        held_ -= width;
        return true;
    }

private:
    const QByteArray &data_;
    qsizetype next_ = 0;
    uint32_t accumulator_ = 0;
    int held_ = 0;
};

// Reads the data sub-blocks that follow the code-size byte, up to and
// including the zero terminator (or the end of the device).
QByteArray GatherSubBlocks(QIODevice &stream)
{
    QByteArray data;
    for (;;) {
        char size = 0;
        // A missing length byte ends the data like a zero one; a short read keeps what arrived.
        if (!stream.getChar(&size) || size == 0)
            break;
        data += stream.read(uint8_t(size));
    }
    return data;
}

class Decoder {
public:
    Decoder(int codeSize, int width, int height, bool interlaced, uint8_t *out)
        : codeSize_(codeSize), width_(width), height_(height), out_(out), rows_(height, interlaced)
    {
        clearCode_ = 1 << codeSize;
        endCode_ = clearCode_ + 1;
        highestLiteral_ = clearCode_ - 1;
        resetTable();
    }

    // Decodes the gathered data; false when the code stream is malformed.
    bool decode(CodeReader &reader)
    {
        // No previous code before the first one: a stream need not start with
        // a clear code, and its first code adds no entry either way.
        int previous = -1;
        bool tableFull = false;
        int code = 0;
        // An empty code stream counts as decoded, so the device is not rewound.
        if (!reader.read(codeWidth_, code))
            return true;
        while (code != endCode_) {
            if (code == clearCode_) {
                resetTable();
                // Repeated clear codes are skipped; an end code right after a clear succeeds only
                // when no whole byte is left unread.
                do {
                    if (!reader.read(codeWidth_, code))
                        return true;
                } while (code == clearCode_);
                if (code == endCode_)
                    return !reader.wholeBytesLeft();
                // After a reset only literals are defined, so a larger code is read as 0.
                if (code >= nextFree_)
                    code = 0;
                push(uint8_t(code));
                previous = code;
            } else if (code < nextFree_) {
                const uint8_t first = expand(code);
                if (previous >= 0)
                    addEntry(previous, first, tableFull);
                previous = code;
            } else if (code == nextFree_ && previous >= 0) {
                // The code about to be defined is the previous string plus that string's own first
                // byte, found by walking its prefix chain down to a literal.
                int c = previous;
                while (c > highestLiteral_)
                    c = prefix_[c];
                addEntry(previous, uint8_t(c), tableFull);
                expand(code);
                previous = code;
            } else {
                return false;
            }
            flushStack();
            if (!reader.read(codeWidth_, code))
                return true;
            // Once the table is full at 12 bits only a clear code may follow; otherwise decoding
            // stops, succeeding only when no whole byte remains.
            if (tableFull && code != clearCode_)
                return !reader.wholeBytesLeft();
            tableFull = false;
        }
        return true;
    }

private:
    void resetTable()
    {
        codeWidth_ = codeSize_ + 1;
        nextFree_ = endCode_ + 1;
        limit_ = 1 << codeWidth_;
    }

    void addEntry(int previous, uint8_t suffix, bool &tableFull)
    {
        if (nextFree_ > limit_ || nextFree_ >= kMaxCode)
            return;
        prefix_[nextFree_] = uint16_t(previous);
        suffix_[nextFree_] = suffix;
        ++nextFree_;
        // With codeSize 8, adding entry 511 makes nextFree_ 512, so codes become 10 bits and
        // limit_ becomes 1024.
        if (nextFree_ >= limit_) {
            if (codeWidth_ < kMaxBits) {
                limit_ *= 2;
                ++codeWidth_;
            } else {
                tableFull = true;
            }
        }
    }

    // Pushes the string of `code` (last byte first); returns its first byte.
    uint8_t expand(int code)
    {
        while (code > highestLiteral_) {
            stack_[depth_++] = suffix_[code];
            code = prefix_[code];
        }
        stack_[depth_++] = uint8_t(code);
        return uint8_t(code);
    }

    void push(uint8_t byte) { stack_[depth_++] = byte; }

    void flushStack()
    {
        // Popping reverses expand's last-byte-first order. After the width-th byte of a row the
        // next row comes from rows_, and bytes past the last row are counted but not stored.
        while (depth_ > 0) {
            const uint8_t byte = stack_[--depth_];
            if (row_ < height_)
                out_[position_] = byte;
            ++position_;
            if (++column_ > width_) {
                row_ = rows_.next(row_);
                column_ = 1;
                position_ = size_t(std::min(row_, height_)) * width_;
            }
        }
    }

    int codeSize_, width_, height_;
    uint8_t *out_;
    InterlacedRows rows_;
    int clearCode_, endCode_, highestLiteral_;
    int codeWidth_ = 0, nextFree_ = 0, limit_ = 0;
    std::array<uint16_t, kMaxCode> prefix_{};
    std::array<uint8_t, kMaxCode> suffix_{};
    std::array<uint8_t, kMaxCode> stack_{};
    int depth_ = 0;
    int row_ = 0;
    int column_ = 1;
    size_t position_ = 0;
};

} // namespace

void LzwEncode(QIODevice &stream, int height, int width, bool interlaced, const uint8_t *pixels,
               int bitsPerPixel)
{
    // GIF needs a minimum code size of 2, so 1-bit frames are coded as 2-bit and indices 0 to 3
    // are accepted.
    const int codeSize = std::max(bitsPerPixel, 2);
    const size_t count = size_t(width) * size_t(height);
    const uint8_t highest = count ? *std::max_element(pixels, pixels + count) : 0;
    if (codeSize > 8 || highest >= (1 << codeSize))
        throw QxError(QString(GifMsg::PixelIndexTooWide)
                          .arg(highest)
                          .arg(codeSize));
    std::vector<char> out;
    out.reserve(count / 2 + 64);
    out.push_back(char(codeSize));
    // An empty frame writes only the code-size byte and the terminator.
    if (count) {
        // The encoder's tables, about 30 KB, are kept off the stack.
        auto encoder = std::make_unique<Encoder>(codeSize, out);
        encoder->encode(pixels, width, height, interlaced);
    }
    out.push_back(0);
    stream.write(out.data(), qint64(out.size()));
}

void LzwDecode(QIODevice &stream, int height, int width, uint8_t *out, bool interlaced)
{
    const qint64 start = stream.pos();
    char sizeByte = 0;
    if (!stream.getChar(&sizeByte))
        return;
    const int codeSize = uint8_t(sizeByte);
    // Code sizes outside 2 to 9 leave the device where it was, with the size byte unread.
    if (codeSize < 2 || codeSize > 9) {
        stream.seek(start);
        return;
    }
    const QByteArray data = GatherSubBlocks(stream);
    // Here the device stays after the data blocks and out is left untouched.
    if (data.isEmpty() || width <= 0 || height <= 0)
        return;
    CodeReader reader(data);
    // out must hold width * height bytes; pixels the codes never reach keep their old values.
    auto decoder = std::make_unique<Decoder>(codeSize, width, height, interlaced, out);
    if (!decoder->decode(reader))
        stream.seek(start);
}
