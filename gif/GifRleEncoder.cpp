// Run-length GIF image data: no string table on the writing side. After a
// clear code, a run of one pixel value makes the decoder's table fill with
// ever longer runs of that value (code FirstFree + k - 2 stands for k pixels),
// which later runs reuse.
#include "gif/GifCodeWriter.h"
#include "gif/GifException.h"

namespace {

// Floor square root by Newton's method: the start 2 << k, with k = floor(log4 x), lies above the
// root, so the guesses fall toward it. For x = 10: k = 1, r = 4, then 3, and 3 repeats, giving 3.
int IntSqrt(int x)
{
    if (x <= 1)
        return x;
    int k = 0;
    for (int v = x; v >= 4; v /= 4)
        ++k;
    int r = 2 << k;
    for (;;) {
        const int n = (r + x / r) / 2;
        // Stopping also on n == r + 1 ends the two-value swing Newton's step can fall into,
        // returning the lower value.
        if (n == r || n == r + 1)
            return r;
        r = n;
    }
}

// Codes needed to write `count` pixels as runs growing 1, 2, 3, ... up to `reps`.
int TriangleCost(int count, int reps)
{
    // A full cycle of runs 1..reps costs reps codes for reps(reps+1)/2 pixels; the leftover takes
    // the smallest k with k(k+1)/2 >= count. For count 10, reps 3: one cycle leaves 4, k = 3, cost
    // 6.
    const int64_t per = int64_t(reps) * (reps + 1) / 2;
    int cost = 0;
    while (count >= per) {
        count -= int(per);
        cost += reps;
    }
    if (count > 0) {
        int k = IntSqrt(count);
        while (k > 0 && int64_t(k) * (k + 1) >= 2 * int64_t(count))
            --k;
        while (int64_t(k) * (k + 1) < 2 * int64_t(count))
            ++k;
        cost += k;
    }
    return cost;
}

class TRLEEncoder {
public:
    TRLEEncoder(GifWriteStream &stream, int bitsPerPixel, int colorCount) : stream_(stream), IndexLimit(colorCount)
    {
        // The minimum code size is kept at 2 or more, so 1-bit frames are coded as 2-bit: clear 4,
        // end 5, first free code 6, codes starting 3 bits wide.
        MinCodeSize = bitsPerPixel < 2 ? 2 : bitsPerPixel;
        StartWidth = MinCodeSize + 1;
        CodeWidth = StartWidth;
        ClearValue = 1 << MinCodeSize;
        EndValue = ClearValue + 1;
        FirstFree = ClearValue + 2;
    }

    void EncodeFrame(const uint8_t *pixels, bool interlaced, int height, int width)
    {
        // The minimum code size byte, then the codes in data sub-blocks through blocks_ (valid
        // only inside this scope), then the zero terminator; an empty frame still gets its end
        // code.
        stream_.PutByte(uint8_t(MinCodeSize));
        {
            TGIFWriter blocks(stream_);
            blocks_ = &blocks;
            if (pixels && height > 0 && width > 0)
                EncodePixels(pixels, interlaced, height, width);
            PutCode(EndValue);
            blocks_ = nullptr;
        }
        stream_.PutByte(0);
    }

private:
    void PutCode(int code)
    {
        // Codes are packed least significant bit first; at most 7 bits wait in the bucket, so a
        // 12-bit code fits.
        bucket_ |= uint32_t(code) << bucketBits_;
        bucketBits_ += CodeWidth;
        while (bucketBits_ >= 8) {
            blocks_->Put(uint8_t(bucket_));
            bucket_ >>= 8;
            bucketBits_ -= 8;
        }
        // The end code closes the data, so its last partial byte goes out padded with zero bits.
        if (code == EndValue) {
            while (bucketBits_ > 0) {
                blocks_->Put(uint8_t(bucket_));
                bucket_ >>= 8;
                bucketBits_ -= 8;
            }
            bucketBits_ = 0;
        }
    }

    void EmitClear()
    {
        BumpAt = BumpAtStart;
        ClearAt = ClearAtStart;
        CodesOut = 0;
        RunTableMax = 0;
        JustCleared = true;
        PutCode(ClearValue);
        // The width resets only after the clear code has gone out at the old width, the width the
        // decoder reads it at.
        CodeWidth = StartWidth;
    }

    void EmitPlain(int code)
    {
        JustCleared = false;
        PutCode(code);
        ++CodesOut;
        // The decoder adds one entry per code after the first since a clear; with MinCodeSize 2
        // the width grows from 3 to 4 bits after 3 codes, then each width lasts 1 << (CodeWidth -
        // 1) codes.
        if (CodesOut >= BumpAt) {
            ++CodeWidth;
            BumpAt += 1 << (CodeWidth - 1);
        }
        if (CodesOut >= ClearAt)
            EmitClear();
    }

    void RestoreClearLimit()
    {
        ClearAt = ClearAtStart;
        if (CodesOut >= ClearAt)
            EmitClear();
    }

    // Right after a clear each code names the entry the decoder is just defining, a run one longer
    // than the last, so runs 1, 2, 3, ... cost one code each. For n = 7: pixel, FirstFree,
    // FirstFree + 1 give 6; the last pixel goes plainly and still adds a 4-pixel entry, hence
    // ++RunTableMax.
    void FlushAfterClear(int n)
    {
        // The full budget as clear limit keeps a clear from wiping the run entries mid-run;
        // RestoreClearLimit lowers it afterwards.
        ClearAt = CodeBudget;
        RunTablePixel = RunPixel;
        int k = 1;
        while (n > 0) {
            if (k == 1) {
                RunTableMax = 1;
                EmitPlain(RunPixel);
                n -= 1;
            } else if (n >= k) {
                RunTableMax = k;
                EmitPlain(FirstFree + k - 2);
                n -= k;
            } else if (n == 1) {
                ++RunTableMax;
                EmitPlain(RunPixel);
                n = 0;
            } else {
                ++RunTableMax;
                EmitPlain(FirstFree + n - 2);
                n = 0;
            }
            // When the budget is spent EmitPlain clears and zeroes CodesOut, so the runs start
            // again from one pixel.
            k = CodesOut == 0 ? 1 : k + 1;
        }
        RestoreClearLimit();
    }

    void FlushRepeatOrClear(int n)
    {
        // A clear costs one code plus the triangle: for n = 10 that is 5 codes against 10 plain
        // ones; for n = 3 it is 3 against 3, and plain codes win ties.
        if (n > 1 + TriangleCost(n, CodeBudget)) {
            EmitClear();
            FlushAfterClear(n);
            return;
        }
        for (; n > 0; --n)
            EmitPlain(RunPixel);
    }

    void FlushByTable(int n)
    {
        // The table holds runs of 1..RunTableMax of this pixel: with RunTableMax 5 and n = 12, two
        // 5-pixel codes and one 2-pixel code.
        int reps = n / RunTableMax;
        int left = n % RunTableMax;
        int leftCodes = left > 0 ? 1 : 0;
        // If the budget would run out midway, only the codes it allows are counted and the rest is
        // priced as a clear plus a new triangle.
        if (CodesOut + reps + leftCodes > CodeBudget) {
            reps = CodeBudget - CodesOut;
            left = n - RunTableMax * reps;
            leftCodes = 1 + TriangleCost(left, CodeBudget);
        }
        if (1 + TriangleCost(n, CodeBudget) < reps + leftCodes) {
            EmitClear();
            FlushAfterClear(n);
            return;
        }
        ClearAt = CodeBudget;
        for (int i = 0; i < reps; ++i)
            EmitPlain(FirstFree + RunTableMax - 2);
        if (left > 0) {
            // A clear reached while repeating leaves an empty table, so the remainder is built up
            // afresh.
            if (JustCleared)
                FlushAfterClear(left);
            else if (left == 1)
                EmitPlain(RunPixel);
            else
                EmitPlain(FirstFree + left - 2);
        }
        RestoreClearLimit();
    }

    void FlushRun(int n)
    {
        // The table is used only when it holds longer runs of this same pixel.
        if (n == 1)
            EmitPlain(RunPixel);
        else if (JustCleared)
            FlushAfterClear(n);
        else if (RunTableMax > 1 && RunTablePixel == RunPixel)
            FlushByTable(n);
        else
            FlushRepeatOrClear(n);
    }

    void EncodePixels(const uint8_t *pixels, bool interlaced, int height, int width)
    {
        BumpAtStart = ClearValue - 1;
        ClearAtStart = MinCodeSize <= 3 ? 9 : ClearValue - 2;
        // Keeps the decoder's table within 4096 codes before a clear is forced.
        CodeBudget = 4095 - FirstFree;
        EmitClear();
        // -1 matches no index, so the first pixel starts a run; runs carry across row ends.
        RunPixel = -1;
        int run = 0;
        ForEachRowInFileOrder(height, interlaced, [&](int y) {
            const uint8_t *row = pixels + int64_t(y) * width;
            for (int x = 0; x < width; ++x) {
                const int pixel = row[x];
                if (pixel >= IndexLimit)
                    RaiseGifError(GifMsg::ColorNotInTable);
                if (run > 0 && pixel != RunPixel) {
                    FlushRun(run);
                    run = 0;
                }
                if (pixel == RunPixel) {
                    ++run;
                } else {
                    RunPixel = pixel;
                    run = 1;
                }
            }
        });
        // EncodeFrame calls this only for a frame with pixels, so the last run holds at least one.
        FlushRun(run);
    }

    GifWriteStream &stream_;
    TGIFWriter *blocks_ = nullptr;
    uint32_t bucket_ = 0;
    int bucketBits_ = 0;

    int IndexLimit;
    int MinCodeSize, StartWidth, CodeWidth;
    int ClearValue, EndValue, FirstFree;
    bool JustCleared = false;
    // RunTablePixel is the pixel the run entries repeat; RunTableMax is the longest run they hold.
    int CodeBudget = 0, BumpAtStart = 0, ClearAtStart = 0, RunPixel = -1, RunTableMax = 0, RunTablePixel = -1;
    int CodesOut = 0, ClearAt = 0, BumpAt = 0;
};

} // namespace

// A fresh encoder per frame, since it holds all code state.
void EncodeFrameRunLength(GifWriteStream &stream, int bitsPerPixel, int colorCount, const uint8_t *pixels,
                          bool interlaced, int height, int width)
{
    TRLEEncoder encoder(stream, bitsPerPixel, colorCount);
    encoder.EncodeFrame(pixels, interlaced, height, width);
}
