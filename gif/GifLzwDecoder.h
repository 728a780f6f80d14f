#pragma once

class TGIFSubImage;
class GifReadStream;

// Decodes the image data at the stream (minimum code size byte, data
// sub-blocks, terminator) into the frame's pixels, interlaced or not. The
// stream is left after the terminator. Pixels the data does not reach keep
// the frame's key index (or 0).
void DecodePixels(TGIFSubImage &frame, GifReadStream &stream);
