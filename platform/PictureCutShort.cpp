#include "platform/PictureCutShort.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

struct Bytes {
    const unsigned char *p;
    int64_t size;

    unsigned le16(int64_t at) const { return unsigned(p[at]) | unsigned(p[at + 1]) << 8; }
    unsigned be16(int64_t at) const { return unsigned(p[at]) << 8 | unsigned(p[at + 1]); }
    uint32_t le32(int64_t at) const { return uint32_t(le16(at)) | uint32_t(le16(at + 2)) << 16; }
};

// Where the entropy-coded data that starts at `at` ends: at the first marker
// (0xFF followed by neither a stuffed 0, a restart code nor another 0xFF).
// `size` when the bytes end first.
int64_t pastEntropyData(const Bytes &b, int64_t at)
{
    while (at < b.size) {
        const void *ff = std::memchr(b.p + at, 0xFF, size_t(b.size - at));
        if (!ff)
            return b.size;
        at = static_cast<const unsigned char *>(ff) - b.p;
        if (at + 1 >= b.size)
            return b.size;
        const unsigned next = b.p[at + 1];
        if (next == 0x00 || (next >= 0xD0 && next <= 0xD7) || next == 0xFF) {
            at += next == 0xFF ? 1 : 2;
            continue;
        }
        return at;
    }
    return b.size;
}

// A JPEG is whole when its markers lead to the end-of-image marker: each
// segment is stepped over by its length (an EXIF thumbnail's own end marker
// lies inside one), each scan's data up to the marker after it.
bool jpegCutShort(const Bytes &b)
{
    if (b.size < 2 || b.p[0] != 0xFF || b.p[1] != 0xD8)
        return false; // not a JPEG's start: the decoder judges it
    int64_t at = 2;
    for (;;) {
        // Bytes that are no marker are skipped to the next one, as decoders do.
        while (at < b.size && b.p[at] != 0xFF)
            ++at;
        while (at < b.size && b.p[at] == 0xFF) // fill bytes
            ++at;
        if (at >= b.size)
            return true;
        const unsigned marker = b.p[at++];
        if (marker == 0xD9)
            return false; // end of image
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // markers without a segment
        if (at + 2 > b.size)
            return true;
        const unsigned length = b.be16(at);
        if (length < 2)
            return true; // no segment is that short: no end can be found
        at += length;
        if (at > b.size)
            return true;
        if (marker == 0xDA) // start of scan: its data follows
            at = pastEntropyData(b, at);
    }
}

// A BMP is whole when it holds the pixel rows its header declares, or, run
// length coded, reaches its end-of-bitmap code.
bool bmpCutShort(const Bytes &b)
{
    if (b.size < 2 || b.p[0] != 'B' || b.p[1] != 'M')
        return false;
    if (b.size < 18)
        return true;
    const int64_t pixels = b.le32(10);
    const uint32_t infoSize = b.le32(14);
    int64_t width = 0, height = 0;
    unsigned bits = 0;
    uint32_t compression = 0;
    if (infoSize == 12) { // the OS/2 core header
        if (b.size < 26)
            return true;
        width = b.le16(18);
        height = b.le16(20);
        bits = b.le16(24);
    } else {
        if (b.size < 34)
            return true;
        width = int32_t(b.le32(18));
        height = std::abs(int64_t(int32_t(b.le32(22)))); // below 0: stored top down
        bits = b.le16(28);
        compression = b.le32(30);
    }
    if (width <= 0 || height <= 0 || bits == 0)
        return false; // the decoder refuses it
    constexpr uint32_t Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3, AlphaBitFields = 6;
    if (compression == Rgb || compression == BitFields || compression == AlphaBitFields) {
        const int64_t rowBytes = (width * bits + 31) / 32 * 4;
        if (height > (std::numeric_limits<int64_t>::max() - pixels) / rowBytes)
            return true;
        return b.size < pixels + rowBytes * height;
    }
    if (compression != Rle8 && compression != Rle4)
        return false; // coded in a way the decoder does not read
    for (int64_t at = pixels;;) {
        if (at + 2 > b.size)
            return true;
        const unsigned count = b.p[at], code = b.p[at + 1];
        at += 2;
        if (count != 0)
            continue; // a run of one value
        if (code == 1)
            return false; // end of bitmap
        if (code == 2)
            at += 2; // a move
        else if (code > 2) { // that many pixels as they are, padded to a 16-bit boundary
            const int64_t literal = compression == Rle8 ? code : (code + 1) / 2;
            at += literal + (literal & 1);
        }
    }
}

// Steps over the data sub-blocks at `at`; false when the bytes end before
// their terminator.
bool skipSubBlocks(const Bytes &b, int64_t &at)
{
    for (;;) {
        if (at >= b.size)
            return false;
        const unsigned length = b.p[at];
        at += 1 + length;
        if (length == 0)
            return true;
    }
}

int64_t colourTableBytes(unsigned flags)
{
    return (flags & 0x80) ? int64_t(3) << ((flags & 7) + 1) : 0;
}

// A GIF's image `index` is whole when the blocks up to it, and its own
// pixel data, end with their terminators inside the bytes.
bool gifCutShort(const Bytes &b, int index)
{
    if (b.size < 4 || std::memcmp(b.p, "GIF8", 4) != 0)
        return false;
    if (b.size < 13)
        return true;
    int64_t at = 13 + colourTableBytes(b.p[10]);
    for (int image = 0;;) {
        if (at >= b.size)
            return true;
        switch (b.p[at]) {
        case 0x21: // an extension: label, then sub-blocks
            at += 2;
            if (!skipSubBlocks(b, at))
                return true;
            break;
        case 0x2C: // an image: descriptor, colours, code size, sub-blocks
            if (at + 10 > b.size)
                return true;
            at += 10 + colourTableBytes(b.p[at + 9]) + 1;
            if (!skipSubBlocks(b, at))
                return true;
            if (image++ == index)
                return false;
            break;
        default: // the trailer, or bytes the readers stop at: no such image
            return false;
        }
    }
}

// An XBM is whole when the brace that closes its data is there.
bool xbmCutShort(const QByteArray &bytes)
{
    const qsizetype open = bytes.indexOf('{');
    return open < 0 || bytes.indexOf('}', open) < 0;
}

} // namespace

bool IsPictureCutShort(const QByteArray &bytes, int index)
{
    const Bytes b{reinterpret_cast<const unsigned char *>(bytes.constData()), int64_t(bytes.size())};
    if (bytes.startsWith("\xFF\xD8"))
        return jpegCutShort(b);
    if (bytes.startsWith("BM"))
        return bmpCutShort(b);
    if (bytes.startsWith("GIF8"))
        return gifCutShort(b, index);
    if (bytes.startsWith("#define"))
        return xbmCutShort(bytes);
    return false;
}
