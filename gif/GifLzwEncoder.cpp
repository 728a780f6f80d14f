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
    int Find(uint32_t key, int &slot) const
    {
        slot = int((key ^ (key >> 4)) % Size);
        // One stride per key: a stride recomputed at each step would cycle
        // through part of the table only.
        const int stride = slot == 0 ? 1 : Size - slot;
        for (;;) {
            const uint32_t entry = slots_[slot];
            if (Empty(entry))
                return -1;
            if ((entry >> 12) == key)
                return int(entry & 0xFFF);
            slot -= stride;
            if (slot < 0)
                slot += Size;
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
    void PutCode(int code)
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

    uint8_t Checked(uint8_t pixel) const
    {
        if (pixel >= indexLimit_)
            RaiseGifError(GifMsg::ColorNotInTable);
        return pixel;
    }

    void EncodeRow(const uint8_t *p, const uint8_t *end)
    {
        THashTable &table = *table_;
        int current = current_;
        for (; p < end; ++p) {
            const uint8_t c = Checked(*p);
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
        current_ = Checked(pixels[0]);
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
