#include "gif/GifLzwEncoder.h"

#include "gif/GifCodeWriter.h"
#include "gif/GifPicture.h"
#include "gif/HighestByte.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The string table: open addressing over 16384 slots (four times the 4096
// codes, so a probe seldom goes past the first slot) of (key << 12) | code,
// where key = (prefix code << 8) | next byte fills the upper 20 bits.
class THashTable {
public:
    static constexpr int Bits = 14;
    static constexpr int Size = 1 << Bits;
    THashTable() { Wipe(); }
    void Wipe() { std::memset(slots_, 0xFF, sizeof slots_); }

    static bool Empty(uint32_t entry) { return entry == 0xFFFFFFFFu; }

    // The code of the string prefix + byte, or -1; `slot` ends on its slot
    // or the first empty one on its path, where PutAt can store it.
    [[gnu::always_inline]] int Find(int prefix, uint8_t byte, int &slot) const
    {
        // The prefix code (12 bits) with the byte spread over the upper bits:
        // one xor on the chain from one pixel to the next.
        const uint32_t key = uint32_t(prefix) << 8 | byte;
        slot = (prefix ^ (int(byte) << 6)) & (Size - 1);
        for (;;) {
            const uint32_t entry = slots_[slot];
            if ((entry >> 12) == key)
                return int(entry & 0xFFF);
            if (Empty(entry))
                return -1;
            slot = (slot + 1) & (Size - 1);
        }
    }
    void PutAt(int slot, uint32_t key, int code) { slots_[slot] = key << 12 | uint32_t(code); }

private:
    uint32_t slots_[Size];
};

// The code stream as one run of bytes, cut into sub-blocks when the frame is
// done; codes are at most 12 bits, so a frame of n pixels needs fewer than
// 2 (n + 3) bytes.
class TCodeBuffer {
public:
    explicit TCodeBuffer(int64_t pixels) : bytes_(new uint8_t[size_t(2 * (pixels + 3) + 8)]) {}

    [[gnu::always_inline]] void Put(uint32_t code, int width)
    {
        bucket_ |= uint64_t(code) << bits_;
        bits_ += width;
        if (bits_ >= 32) {
            const uint32_t word = uint32_t(bucket_);
            std::memcpy(bytes_.get() + fill_, &word, 4); // little-endian, as GIF wants
            fill_ += 4;
            bucket_ >>= 32;
            bits_ -= 32;
        }
    }

    // Pads the last byte with zero bits.
    void Finish()
    {
        for (; bits_ > 0; bits_ -= 8, bucket_ >>= 8)
            bytes_[fill_++] = uint8_t(bucket_);
        bits_ = 0;
    }

    // Sub-blocks of 255 bytes and a last shorter one, each led by its size.
    void WriteBlocks(GifWriteStream &stream) const
    {
        for (size_t at = 0; at < fill_; at += 255) {
            const size_t size = std::min<size_t>(255, fill_ - at);
            stream.PutByte(uint8_t(size));
            stream.Write(bytes_.get() + at, int64_t(size));
        }
    }

private:
    std::unique_ptr<uint8_t[]> bytes_; // not cleared: only written bytes are read
    size_t fill_ = 0;
    uint64_t bucket_ = 0;
    int bits_ = 0;
};

class TLZWEncoder {
public:
    TLZWEncoder(GifWriteStream &stream, int bitsPerPixel, int colorCount)
        : stream_(stream), indexLimit_(colorCount)
    {
        minCodeSize_ = bitsPerPixel < 2 ? 2 : bitsPerPixel;
        startWidth_ = minCodeSize_ + 1;
        codeWidth_ = startWidth_;
        widthLimit_ = (1 << startWidth_) - 1;
        clearValue_ = 1 << minCodeSize_;
        endValue_ = clearValue_ + 1;
        firstFree_ = clearValue_ + 2;
        nextFree_ = firstFree_;
    }

    void EncodeFrame(const uint8_t *pixels, bool interlaced, int height, int width)
    {
        const bool any = pixels && height > 0 && width > 0;
        if (any)
            CheckPixels(pixels, int64_t(width) * height);
        TCodeBuffer codes(any ? int64_t(width) * height : 0);
        codes_ = &codes;
        if (any)
            EncodePixels(pixels, interlaced, height, width);
        PutCode(endValue_);
        codes.Finish();
        codes_ = nullptr;
        stream_.PutByte(uint8_t(minCodeSize_));
        codes.WriteBlocks(stream_);
        stream_.PutByte(0);
    }

private:
    [[gnu::always_inline]] void PutCode(int code)
    {
        codes_->Put(uint32_t(code), codeWidth_);
        // The width in force wrote this code; the next one may need more.
        if (nextFree_ > widthLimit_ || justCleared_) {
            if (justCleared_) {
                codeWidth_ = startWidth_;
                widthLimit_ = (1 << startWidth_) - 1;
                justCleared_ = false;
            } else {
                ++codeWidth_;
                widthLimit_ = codeWidth_ >= 12 ? 4096 : (1 << codeWidth_) - 1;
            }
        }
    }

    void EmitClear()
    {
        table_->Wipe();
        nextFree_ = firstFree_;
        justCleared_ = true;
        PutCode(clearValue_);
    }

    // Every pixel must be below the colour count; checked in one pass before
    // anything is coded, so a bad frame writes no partial image data.
    void CheckPixels(const uint8_t *pixels, int64_t count) const
    {
        if (indexLimit_ >= 256)
            return;
        if (HighestByte(pixels, count) >= indexLimit_)
            RaiseGifError(GifMsg::ColorNotInTable);
    }

    void EncodeRow(const uint8_t *p, const uint8_t *end)
    {
        THashTable &table = *table_;
        int current = current_;
        for (; p < end; ++p) {
            const uint8_t c = *p;
            int slot;
            const int code = table.Find(current, c, slot);
            if (code >= 0) {
                current = code;
                continue;
            }
            PutCode(current);
            if (nextFree_ >= 4095) {
                EmitClear();
            } else {
                table.PutAt(slot, uint32_t(current) << 8 | c, nextFree_);
                ++nextFree_;
            }
            current = c;
        }
        current_ = current;
    }

    void EncodePixels(const uint8_t *pixels, bool interlaced, int height, int width)
    {
        table_ = std::make_unique<THashTable>();
        EmitClear();
        current_ = pixels[0];
        if (!interlaced) {
            EncodeRow(pixels + 1, pixels + int64_t(width) * height);
        } else {
            bool firstRow = true;
            ForEachRowInFileOrder(height, true, [&](int y) {
                const uint8_t *row = pixels + int64_t(y) * width;
                EncodeRow(row + (firstRow ? 1 : 0), row + width);
                firstRow = false;
            });
        }
        PutCode(current_);
        table_.reset();
    }

    GifWriteStream &stream_;
    TCodeBuffer *codes_ = nullptr;
    std::unique_ptr<THashTable> table_;
    int indexLimit_;
    int minCodeSize_;
    int startWidth_, codeWidth_, widthLimit_;
    int clearValue_, endValue_, firstFree_, nextFree_;
    int current_ = 0;
    bool justCleared_ = false;
};

} // namespace

void EncodeFrame(GifWriteStream &stream, int bitsPerPixel, int colorCount, const uint8_t *pixels, bool interlaced,
                 int height, int width, TGIFEncoderKind kind)
{
    if (kind == ekRunLength) {
        EncodeFrameRunLength(stream, bitsPerPixel, colorCount, pixels, interlaced, height, width);
        return;
    }
    TLZWEncoder encoder(stream, bitsPerPixel, colorCount);
    encoder.EncodeFrame(pixels, interlaced, height, width);
}

void WritePixelData(TGIFSubImage &frame, GifWriteStream &stream)
{
    int bits, colors;
    const TGIFColorMap &table = frame.FrameColorTable();
    if (table.ColorCount() > 0) {
        bits = BitsForColors(table.ColorCount());
        colors = table.ColorCount();
    } else {
        bits = frame.Picture() ? frame.Picture()->MaxTableBits() : 8;
        colors = 1 << bits;
    }
    const TGIFEncoderKind kind = frame.Picture() ? frame.Picture()->EncoderKind : ekLZW;
    EncodeFrame(stream, bits, colors, frame.PixelData(), frame.IsInterlaced(), frame.Height(), frame.Width(), kind);
}
