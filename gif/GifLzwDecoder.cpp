#include "gif/GifLzwDecoder.h"

#include "gif/GifInterlace.h"
#include "gif/GifPicture.h"

#include <cstring>
#include <vector>

namespace {

// Variable-width LZW of GIF image data: codes of at most 12 bits, packed
// least significant bit first, in data sub-blocks read straight from memory.
class LzwDecoder {
public:
    LzwDecoder(TGIFSubImage &frame, GifReadStream &stream, int minCodeSize)
        : frame_(frame), stream_(stream), data_(stream.Current() - stream.Position()), size_(stream.Size()),
          pos_(stream.Position()), m_(minCodeSize), clear_(1 << minCodeSize), end_(clear_ + 1)
    {
        width_ = m_ + 1;
        limit_ = 2 * clear_;
        next_ = clear_ + 2;
    }

    // Fills `count` pixels; false when the data stopped first (they keep
    // their fill value).
    bool Fill(uint8_t *out, int count)
    {
        int x = 0;
        while (x < count) {
            if (sp_ > 0) {
                int n = count - x < sp_ ? count - x : sp_;
                while (n-- > 0)
                    out[x++] = stack_[--sp_];
                continue;
            }
            const int value = DecodeCode();
            if (value < 0)
                return false;
            out[x++] = uint8_t(value);
        }
        return true;
    }

    // A code named an entry the table did not hold yet: the data is damaged,
    // and decoders differ in what they make of it.
    bool MetCodeBeyondTable() const { return beyondTable_; }

    // Skips what is left of the image data up to and including its terminator
    // and leaves the stream there.
    void Finish()
    {
        if (!finished_ && !streamEnded_) {
            pos_ += blockLeft_;
            blockLeft_ = 0;
            while (pos_ < size_) {
                const int n = data_[pos_++];
                if (n == 0) {
                    finished_ = true;
                    break;
                }
                pos_ += n;
            }
            if (pos_ > size_) {
                pos_ = size_;
                streamEnded_ = true;
            } else if (!finished_) {
                streamEnded_ = true;
            }
        }
        stream_.Seek(pos_);
        if (streamEnded_ && !warnedShort_)
            frame_.ReportWarning(1, GifMsg::PrematureEnd);
    }

private:
    // The next code of the current width, or -1 when the data ran out.
    int NextCode()
    {
        if (startPending_) {
            startPending_ = false;
            return clear_;
        }
        while (bitCount_ < width_) {
            if (blockLeft_ > 0) {
                // Take as many bytes as the accumulator holds.
                while (blockLeft_ > 0 && bitCount_ <= 56) {
                    bits_ |= uint64_t(data_[pos_++]) << bitCount_;
                    bitCount_ += 8;
                    --blockLeft_;
                }
                continue;
            }
            if (finished_ || streamEnded_) {
                if (finished_)
                    frame_.ReportWarning(1, GifMsg::BitBufferUnderrun);
                return -1;
            }
            if (pos_ >= size_) {
                streamEnded_ = true;
                return -1;
            }
            int n = data_[pos_++];
            if (n == 0) {
                finished_ = true;
                continue;
            }
            if (n > size_ - pos_) {
                frame_.ReportWarning(1, GifMsg::PrematureEnd);
                warnedShort_ = true;
                n = int(size_ - pos_);
                if (n == 0) {
                    streamEnded_ = true;
                    continue;
                }
            }
            blockLeft_ = n;
        }
        const int code = int(bits_ & ((1u << width_) - 1));
        bits_ >>= width_;
        bitCount_ -= width_;
        return code;
    }

    void ResetTable()
    {
        if (!tableMade_) {
            for (int c = 0; c < clear_; ++c) {
                prefix_[c] = 0;
                suffix_[c] = uint8_t(c);
            }
            std::memset(prefix_ + clear_, 0, sizeof(uint16_t) * size_t(4096 - clear_));
            std::memset(suffix_ + clear_, 0, size_t(4096 - clear_));
            tableMade_ = true;
        } else {
            // Only the entries made since the last clear were written: zeroing
            // them leaves the table as new, however often data clears it.
            std::memset(prefix_ + clear_, 0, sizeof(uint16_t) * size_t(next_ - clear_));
            std::memset(suffix_ + clear_, 0, size_t(next_ - clear_));
        }
        width_ = m_ + 1;
        limit_ = 2 * clear_;
        next_ = clear_ + 2;
        sp_ = 0;
    }

    // One value of the next string (the rest waits on the stack), -1 when the
    // data ran out, -2 at the end code.
    int DecodeCode()
    {
        int code = NextCode();
        if (code < 0)
            return code;
        if (code == clear_) {
            ResetTable();
            do
                code = NextCode();
            while (code == clear_);
            if (code < 0)
                return code;
            if (code == end_)
                return -2;
            if (code > clear_)
                beyondTable_ = true;
            first_ = old_ = code;
            return code;
        }
        if (code == end_)
            return -2;
        const int incoming = code;
        if (code > next_)
            beyondTable_ = true;
        if (code >= next_) {
            stack_[sp_++] = uint8_t(first_);
            code = old_;
        }
        // Damaged data can link entries into a loop: no string is longer
        // than the table.
        int steps = 0;
        while (code >= clear_) {
            stack_[sp_++] = suffix_[code];
            code = prefix_[code];
            if (++steps > 4096)
                RaiseGifError(GifMsg::CircularTableEntry);
        }
        first_ = suffix_[code];
        stack_[sp_++] = uint8_t(first_);
        if (next_ <= 4095) {
            prefix_[next_] = uint16_t(old_);
            suffix_[next_] = uint8_t(first_);
            ++next_;
            if (next_ >= limit_ && limit_ <= 4095) {
                limit_ *= 2;
                ++width_;
            }
        }
        old_ = incoming;
        return stack_[--sp_];
    }

    TGIFSubImage &frame_;
    GifReadStream &stream_;
    const uint8_t *data_;
    int64_t size_;
    int64_t pos_;
    int blockLeft_ = 0;
    bool finished_ = false;    // the zero-length sub-block was read
    bool streamEnded_ = false; // the data ended before it
    bool warnedShort_ = false;
    bool startPending_ = true;
    bool beyondTable_ = false;
    bool tableMade_ = false;
    uint64_t bits_ = 0;
    int bitCount_ = 0;

    int m_, clear_, end_;
    int width_, limit_, next_;
    int first_ = 0, old_ = 0;
    int sp_ = 0;
    uint16_t prefix_[4096];
    uint8_t suffix_[4096];
    uint8_t stack_[8192];
};

} // namespace

bool DecodePixels(TGIFSubImage &frame, GifReadStream &stream, int codedWidth, int codedHeight)
{
    frame.AllocPixels();
    uint8_t *pixels = frame.PixelData();
    const int width = frame.Width(), height = frame.Height();
    const uint8_t fill =
        frame.UsesKeyColor() && frame.ControlExtension ? frame.ControlExtension->KeyIndex() : uint8_t(0);
    if (pixels && fill != 0)
        std::memset(pixels, fill, size_t(frame.PixelDataSize()));

    uint8_t minCodeSize;
    if (!stream.ReadByte(minCodeSize))
        return false;
    // The tables hold 4096 codes: a larger start would not fit.
    if (minCodeSize > 11)
        RaiseGifError(GifMsg::InvalidCodeSize);

    auto decoder = std::make_unique<LzwDecoder>(frame, stream, minCodeSize);
    bool complete = false;
    if (pixels) {
        // Rows are decoded whole; a row wider than the kept part, or one
        // below it, goes through a spare row and keeps only what is kept.
        std::vector<uint8_t> spare(codedWidth > width || codedHeight > height ? size_t(codedWidth) : 0);
        int rowsLeft = height;
        const auto decodeRow = [&](int y) {
            if (y >= height)
                return decoder->Fill(spare.data(), codedWidth);
            --rowsLeft;
            uint8_t *row = pixels + int64_t(y) * width;
            if (codedWidth == width)
                return decoder->Fill(row, width);
            std::memset(spare.data(), fill, spare.size());
            const bool going = decoder->Fill(spare.data(), codedWidth);
            std::memcpy(row, spare.data(), size_t(width));
            return going;
        };
        const int passes = frame.IsInterlaced() ? kInterlacePasses : 1;
        bool going = true;
        for (int pass = 0; pass < passes && going; ++pass)
            for (int y = passes == 1 ? 0 : kInterlaceStart[pass]; y < codedHeight && going && rowsLeft > 0;
                 y += passes == 1 ? 1 : kInterlaceStep[pass])
                going = decodeRow(y);
        complete = going && rowsLeft == 0;
    }
    decoder->Finish();
    return complete && !decoder->MetCodeBeyondTable();
}

bool DecodePixels(TGIFSubImage &frame, GifReadStream &stream)
{
    return DecodePixels(frame, stream, frame.Width(), frame.Height());
}
