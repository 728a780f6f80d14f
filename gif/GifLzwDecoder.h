#pragma once

class TGIFSubImage;
class GifReadStream;

// Decodes the image data at the stream (minimum code size byte, data
// sub-blocks, terminator), interlaced or not, into the frame's pixels. The
// data codes codedWidth × codedHeight pixels, of which the frame keeps the
// top-left Width() × Height() (a frame cut to the screen): the rest is
// decoded only as far as the kept rows need, and skipped after the last of
// them. The stream is left after the terminator. Pixels the data does not
// reach keep the frame's key index (or 0). True when the data coded every
// row the frame keeps, whole, and every code named an entry the table held:
// only then do all decoders agree on the frame.
bool DecodePixels(TGIFSubImage &frame, GifReadStream &stream, int codedWidth, int codedHeight);
// The same for data that codes exactly the frame's pixels.
bool DecodePixels(TGIFSubImage &frame, GifReadStream &stream);
