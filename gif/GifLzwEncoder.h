#pragma once

#include "gif/GifPicture.h"

#include <cstdint>

class TGIFSubImage;
class GifWriteStream;

// Writes the frame's pixels as GIF image data (with the picture's EncoderKind): the minimum code size byte,
// the LZW codes in sub-blocks of at most 255 bytes, and the terminator.
// A pixel at or above the colour count raises "Color not in color table".
void WritePixelData(TGIFSubImage &frame, GifWriteStream &stream);

// The same for a bare pixel block (rows top to bottom, `width` bytes each).
// The run-length kind writes the same format without a string table: literal
// pixels and codes that the decoder's table turns into runs.
void EncodeFrame(GifWriteStream &stream, int bitsPerPixel, int colorCount, const uint8_t *pixels,
                 bool interlaced, int height, int width, TGIFEncoderKind kind = ekLZW);
