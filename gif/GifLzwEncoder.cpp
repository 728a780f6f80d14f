#include "gif/GifLzwEncoder.h"

#include "gif/GifCodeWriter.h"
#include "gif/GifPicture.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

// The string table: 8009 slots (a prime, about twice the 4096 codes) of
// (key << 12) | code, where key = (prefix code << 8) | next byte.
class THashTable {
public:
    static constexpr int Size = 8009;
    THashTable() { Wipe(); }
    void Wipe() { std::memset(slots_, 0xFF, sizeof slots_); }

    static bool Empty(uint32_t entry) { return (entry & 0xFFFFF000u) == 0xFFFFF000u; }

    // The code of the key, or -1; `slot` ends on the key's slot or the first
    // empty one on its path, where Put can store it.
    // h mod Size with two multiplications instead of a division (exact for
    // every 32-bit h), as the slot is on the critical path of every pixel.
    static int Modulo(uint32_t h)
    {
        constexpr uint64_t inverse = UINT64_MAX / Size + 1;
        const uint64_t low = inverse * h;
        return int((static_cast<unsigned __int128>(low) * Size) >> 64);
    }

    [[gnu::always_inline]] int Find(uint32_t key, int &slot) const
    {
        slot = Modulo(key ^ (key >> 4));
        // Most strings are found at their first slot.
        const uint32_t first = slots_[slot];
        if ((first >> 12) == key)
            return int(first & 0xFFF);
        if (Empty(first))
            return -1;
        return Probe(key, slot);
    }

    [[gnu::noinline]] int Probe(uint32_t key, int &slot) const
    {
        // One stride per key: a stride recomputed at each step would cycle
        // through part of the table only.
        const int stride = slot == 0 ? 1 : Size - slot;
        for (;;) {
            slot -= stride;
            if (slot < 0)
                slot += Size;
            const uint32_t entry = slots_[slot];
            if (Empty(entry))
                return -1;
            if ((entry >> 12) == key)
                return int(entry & 0xFFF);
        }
    }
    void PutAt(int slot, uint32_t key, int code) { slots_[slot] = key << 12 | uint32_t(code); }

private:
    uint32_t slots_[Size];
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
        if (pixels && height > 0 && width > 0)
            CheckPixels(pixels, int64_t(width) * height);
        stream_.PutByte(uint8_t(minCodeSize_));
        {
            TGIFWriter blocks(stream_);
            blocks_ = &blocks;
            if (pixels && height > 0 && width > 0)
                EncodePixels(pixels, interlaced, height, width);
            PutCode(endValue_);
            blocks_ = nullptr;
        }
        stream_.PutByte(0);
    }

private:
    [[gnu::always_inline]] void PutCode(int code)
    {
        bucket_ |= uint32_t(code) << bucketBits_;
        bucketBits_ += codeWidth_;
        while (bucketBits_ >= 8) {
            blocks_->Put(uint8_t(bucket_));
            bucket_ >>= 8;
            bucketBits_ -= 8;
        }
        if (code == endValue_) {
            while (bucketBits_ > 0) {
                blocks_->Put(uint8_t(bucket_));
                bucket_ >>= 8;
                bucketBits_ -= 8;
            }
            bucketBits_ = 0;
        }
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
        uint8_t highest = 0;
        for (int64_t i = 0; i < count; ++i)
            highest = pixels[i] > highest ? pixels[i] : highest;
        if (highest >= indexLimit_)
            RaiseGifError(GifMsg::ColorNotInTable);
    }

    void EncodeRow(const uint8_t *p, const uint8_t *end)
    {
        THashTable &table = *table_;
        int current = current_;
        for (; p < end; ++p) {
            const uint8_t c = *p;
            const uint32_t key = uint32_t(current) << 8 | c;
            int slot;
            const int code = table.Find(key, slot);
            if (code >= 0) {
                current = code;
                continue;
            }
            PutCode(current);
            current = c;
            if (nextFree_ >= 4095) {
                EmitClear();
            } else {
                table.PutAt(slot, key, nextFree_);
                ++nextFree_;
            }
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
            static const int start[4] = {0, 4, 2, 1};
            static const int step[4] = {8, 8, 4, 2};
            bool firstRow = true;
            for (int pass = 0; pass < 4; ++pass)
                for (int y = start[pass]; y < height; y += step[pass]) {
                    const uint8_t *row = pixels + int64_t(y) * width;
                    EncodeRow(row + (firstRow ? 1 : 0), row + width);
                    firstRow = false;
                }
        }
        PutCode(current_);
        table_.reset();
    }

    GifWriteStream &stream_;
    TGIFWriter *blocks_ = nullptr;
    std::unique_ptr<THashTable> table_;
    int indexLimit_;
    int minCodeSize_;
    int startWidth_, codeWidth_, widthLimit_;
    int clearValue_, endValue_, firstFree_, nextFree_;
    int current_ = 0;
    uint32_t bucket_ = 0;
    int bucketBits_ = 0;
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
