#pragma once

#include "gif/GifInterlace.h"

#include <QIODevice>

#include <atomic>
#include <cstdint>

// The LZW codec of the clip writer and the GIF filter reader. It is not the
// codec of TGIFPicture: the two write different (equally valid) code streams.

// Writes the code-size byte, the code stream in sub-blocks of at most 254
// bytes and the zero terminator at the device's position. `pixels` holds
// width * height palette indices, rows top to bottom; with `interlaced` the
// rows are sent in the four-pass interlaced order. The code size is
// `bitsPerPixel`, at least 2. Raises QxError, before writing anything, when an
// index does not fit the code size.
void LzwEncode(QIODevice &stream, int height, int width, bool interlaced, const uint8_t *pixels,
               int bitsPerPixel);

// Reads one frame's image data from the device's position (at the code-size
// byte) into `out` (width * height bytes). On success the device is left just
// after the frame's zero terminator; on a malformed code stream it is put back
// at the code-size byte, which is how callers recognise the failure. Pixels
// decoded before a failure, or before the data ran out, stay in `out`; the
// others keep what `out` held.
void LzwDecode(QIODevice &stream, int height, int width, uint8_t *out, bool interlaced);

using TGifCompressor = void (*)(QIODevice &, int, int, bool, const uint8_t *, int);
using TGifDecompressor = void (*)(QIODevice &, int, int, uint8_t *, bool);

// The process-wide default codec that every new TIOParamsVals takes.
inline std::atomic<TGifCompressor> DefaultGifCompressor{&LzwEncode};
inline std::atomic<TGifDecompressor> DefaultGifDecompressor{&LzwDecode};

// Row order of a frame, as the codec walks it: 0, 1, 2, ... or, interlaced,
// the rows 0, 8, 16, ...; 4, 12, ...; 2, 6, ...; 1, 3, ... (each row once).
class InterlacedRows {
public:
    InterlacedRows(int height, bool interlaced) : height_(height), interlaced_(interlaced) {}
    int first() const { return 0; }
    // The row after `row`, or height when the walk is over.
    int next(int row)
    {
        if (!interlaced_)
            return row + 1;
        if (pass_ >= kInterlacePasses)
            return height_;
        row += kInterlaceStep[pass_];
        while (row >= height_) {
            if (++pass_ >= kInterlacePasses)
                return height_;
            row = kInterlaceStart[pass_];
        }
        return row;
    }

private:
    int height_;
    bool interlaced_;
    int pass_ = 0;
};
