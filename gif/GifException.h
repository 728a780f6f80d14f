#pragma once

#include "platform/Error.h"

#include <QString>

// Every fatal error of the GIF codec. Its messages are English, as the file
// format's own terms are.
class GIFException : public QxError {
public:
    using QxError::QxError;
};

[[noreturn]] inline void RaiseGifError(const QString &message)
{
    throw GIFException(message);
}

// The codec's messages.
namespace GifMsg {
inline constexpr char PrematureEnd[] = "Premature end of data";
inline constexpr char ColorTableOverflow[] = "Color table overflow";
inline constexpr char InvalidColorIndex[] = "Invalid color index";
inline constexpr char ColorTableEmpty[] = "Color table is empty";
inline constexpr char UnsupportedVersion[] = "Unsupported GIF version";
inline constexpr char InvalidSignature[] = "Invalid GIF signature";
inline constexpr char UnknownExtension[] = "Unknown extension type";
inline constexpr char InvalidIntroducer[] = "Invalid extension introducer";
inline constexpr char ExtensionMismatch[] = "Internal error: Extension Instance does not match Extension Label";
inline constexpr char UnsupportedAppBlockSize[] = "Unsupported Application Extension block size";
inline constexpr char InvalidData[] = "Invalid GIF data";
inline constexpr char UnknownBlockType[] = "Unknown GIF block type";
inline constexpr char InvalidTrailer[] = "Invalid Image trailer";
inline constexpr char BitBufferUnderrun[] = "Decoder bit buffer under-run";
inline constexpr char CircularTableEntry[] = "Circular decoder table entry";
inline constexpr char ExceedsScreen[] = "Image exceeds Logical Screen size";
inline constexpr char WidthTooSmall[] = "Image width too small for contained frames";
inline constexpr char HeightTooSmall[] = "Image height too small for contained frames";
inline constexpr char UnsupportedObject[] = "Object type not supported for operation";
inline constexpr char NoColorTable[] = "No global or local color table defined";
inline constexpr char InvalidPixelCoordinates[] = "Invalid pixel coordinates";
inline constexpr char ImageEmpty[] = "Image is empty";
inline constexpr char ClipboardStoreFailed[] = "Failed to store GIF on clipboard";
inline constexpr char UnsupportedClipboardFormat[] = "Unsupported clipboard format";
inline constexpr char DibAllocationFailed[] = "Failed to allocate memory for GIF DIB";
inline constexpr char UnsupportedPixelFormat[] = "Unsupported PixelFormat";
inline constexpr char InvalidDimensions[] = "Invalid image dimensions";
inline constexpr char NoDib[] = "Image has no DIB";
inline constexpr char InvalidStreamOperation[] = "Invalid stream operation";
inline constexpr char ColorNotInTable[] = "Color not in color table";
inline constexpr char ScanLineOutOfRange[] = "Scan line index out of range";
// Limits of our own: the frames of one picture together hold at most 1 GiB of
// pixels, and a side of a frame made from a bitmap fits the format's 16 bits.
inline constexpr char ImageTooLarge[] = "Image is too large";
inline constexpr char InvalidCodeSize[] = "Invalid LZW code size";
inline constexpr char FrameInList[] = "Frame already belongs to a picture";
inline constexpr char ListIndexOutOfBounds[] = "List index out of bounds";
// The palette settings named no palette or ditherer the codec knows.
inline constexpr char ReductionGaveNothing[] = "Palette reduction produced no image";
// The clip writer's.
inline constexpr char EmptyFrameForList[] = "Cannot add an empty frame to the frame list";
inline constexpr char ClipFrameEmpty[] = "Clip frame is empty";
inline constexpr char ClipFrameTooLarge[] = "Clip frame of %1 x %2 pixels is too large for a GIF file";
inline constexpr char PixelIndexTooWide[] = "LZW encoder: pixel index %1 does not fit %2-bit codes";
inline constexpr char NoLzwEncoder[] = "No LZW encoder is installed";
} // namespace GifMsg
