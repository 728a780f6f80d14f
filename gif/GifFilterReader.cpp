/*
 * Reads one frame of a GIF stream, chosen by params.GifImageIndex, straight from a QIODevice into
 * the reader parameters and, unless only parameters are wanted, into a bitmap and an optional
 * transparency mask. ReadGifStream walks the blocks after the header and global table: the graphic
 * control data seen before the wanted frame is kept, comments are collected, other extensions and
 * other frames' data are skipped, and the trailer or the device end stops the walk. A pluggable
 * decompressor yields the indices and BuildBitmap turns them into pixels. Failures are signalled
 * by cancelling the progress object.
 */
#include "gif/GifFilterReader.h"

#include "gif/MonoBits.h"
#include "platform/PictureReader.h"
#include "platform/Text.h"

#include <array>
#include <cstring>
#include <vector>

namespace {

using ColourTable = std::array<QRgb, 256>; // always 256 entries, unused ones black

// Reads `size` bytes; missing bytes at the end of the device read as 0.
QByteArray ReadBytes(QIODevice &stream, qint64 size)
{
    // Zero padding lets the fixed-size parses below index the bytes without checking how many
    // arrived.
    QByteArray bytes = stream.read(size);
    if (bytes.size() < size)
        bytes.append(size - bytes.size(), '\0');
    return bytes;
}

int ReadByte(QIODevice &stream)
{
    char c = 0;
    // Answers -1 at the device end or on error, so a byte 0 stays distinct.
    return stream.getChar(&c) ? uint8_t(c) : -1;
}

int Word(const QByteArray &bytes, int at) { return uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8; }

void ReadTable(QIODevice &stream, int flags, ColourTable &table)
{
    table.fill(qRgb(0, 0, 0));
    // The low three flag bits give the size: 2 gives 2 << 2 = 8 entries of 3 bytes, 7 gives 256.
    const int entries = 2 << (flags & 7);
    const QByteArray bytes = ReadBytes(stream, entries * 3);
    for (int i = 0; i < entries; ++i)
        table[size_t(i)] = qRgb(uint8_t(bytes[i * 3]), uint8_t(bytes[i * 3 + 1]), uint8_t(bytes[i * 3 + 2]));
}

// Skips data sub-blocks up to a zero size byte or the end of the device.
// The chain is walked in large chunks: a frame's data is hundreds of small
// blocks, and one read or seek per block would dominate a frame count.
void SkipSubBlocks(QIODevice &stream)
{
    std::vector<char> chunk(size_t(1) << 16);
    for (;;) {
        const qint64 start = stream.pos();
        const qint64 got = stream.read(chunk.data(), qint64(chunk.size()));
        if (got <= 0)
            return;
        qint64 at = 0;
        // A zero size byte seeks to just after it. A block running past the chunk end seeks to the
        // next size byte, e.g. size 10 at 65530 of 65536 seeks to start + 65541; when at equals
        // got the next read already starts there. A failed seek ends the skip.
        while (at < got) {
            const int size = uint8_t(chunk[size_t(at)]);
            if (size == 0) {
                stream.seek(start + at + 1);
                return;
            }
            at += 1 + size;
        }
        if (at > got && !stream.seek(start + at))
            return;
    }
}

void ReadComments(QIODevice &stream, TIOParamsVals &params)
{
    for (;;) {
        const int size = ReadByte(stream);
        // Size 0 ends the comment and -1 the device; each sub-block becomes its own entry, cut at
        // its first NUL and dropped when empty.
        if (size <= 0)
            return;
        QByteArray text = stream.read(size);
        const qsizetype zero = text.indexOf('\0');
        if (zero >= 0)
            text.truncate(zero);
        if (!text.isEmpty())
            params.GifComments.append(DecodeText(text));
    }
}

// Turns the decoded indices into the bitmap and, with `withMask`, the mask
// of the pixels whose index is `transparentIndex` (dropped when there is none).
void BuildBitmap(const std::vector<uint8_t> &indices, int width, int height, const ColourTable &table,
                 const TIOParamsVals &params, bool withMask, int transparentIndex, QImage &bitmap, QImage &mask)
{
    // One bit per sample with black entry 0 and white entry 1 gives a mono bitmap using only bit 0
    // of each index; otherwise KeepPalette keeps the indices with all 256 table colours, and the
    // default is three bytes per pixel, blue first.
    const bool blackAndWhite = params.BitsPerSample == 1 && table[0] == qRgb(0, 0, 0)
        && table[1] == qRgb(255, 255, 255);
    if (blackAndWhite) {
        bitmap = BlankMonoImage(width, height);
    } else if (params.KeepPalette) {
        bitmap = QImage(width, height, QImage::Format_Indexed8);
        bitmap.setColorTable(QList<QRgb>(table.begin(), table.end()));
    } else {
        bitmap = QImage(width, height, QImage::Format_BGR888);
    }
    bool anyTransparent = false;
    // Mask 255 is opaque and 0 transparent; a mask no pixel cleared is dropped, leaving it null.
    if (withMask) {
        mask = QImage(width, height, QImage::Format_Grayscale8);
        mask.fill(255);
    }
    for (int y = 0; y < height; ++y) {
        const uint8_t *in = indices.data() + size_t(y) * width;
        uint8_t *out = bitmap.scanLine(y);
        if (blackAndWhite) {
            for (int x = 0; x < width; ++x)
                if (in[x] & 1)
                    SetMonoBit(out, x);
        } else if (params.KeepPalette) {
            std::memcpy(out, in, size_t(width));
        } else {
            for (int x = 0; x < width; ++x, out += 3) {
                const QRgb c = table[in[x]];
                out[0] = uint8_t(qBlue(c));
                out[1] = uint8_t(qGreen(c));
                out[2] = uint8_t(qRed(c));
            }
        }
        if (withMask) {
            uint8_t *m = mask.scanLine(y);
            for (int x = 0; x < width; ++x)
                if (in[x] == transparentIndex) {
                    m[x] = 0;
                    anyTransparent = true;
                }
        }
    }
    if (withMask && !anyTransparent)
        mask = QImage();
}

} // namespace

void ReadGifStream(QIODevice &stream, QImage &bitmap, int &count, bool noMask, QImage &mask, bool paramsOnly,
                   const TClipProgress &progress, TIOParamsVals &params)
{
    progress.report(0);
    if (progress.cancelled())
        return;
    count = 0;
    const qint64 size = stream.size();
    // size is taken once, so atEnd compares against the device size at the start.
    auto atEnd = [&] { return stream.pos() >= size; };

    // The 13 bytes are signature and version, screen width and height, flags, background index and
    // aspect; a short read or a missing signature cancels.
    const QByteArray header = stream.read(13);
    if (header.size() < 13 || !header.startsWith("GIF")) {
        progress.setCancelled();
        return;
    }
    params.GifVersion = header.left(6);
    params.GifScreenWidth = Word(header, 6);
    params.GifScreenHeight = Word(header, 8);
    params.GifAspect = uint8_t(header[12]);
    params.DpiX = params.DpiY = 96;
    params.SamplesPerPixel = 1;
    const int screenFlags = uint8_t(header[10]);
    const bool hasGlobal = screenFlags & 0x80;
    ColourTable global{}, local{};
    if (hasGlobal) {
        ReadTable(stream, screenFlags, global);
        params.GifBackground = global[uint8_t(header[11])];
    }
    // A header with nothing after it cancels the read before the block walk.
    if (atEnd())
        progress.setCancelled();

    const int wanted = params.GifImageIndex;
    // Packed flags, delay low and high byte, transparent index; zeros, meaning opaque with no
    // delay, stand when the wanted frame has no control extension.
    uint8_t control[4] = {0, 0, 0, 0};
    int images = 0;
    bool ended = false;
    while (!ended && !progress.cancelled()) {
        int block = ReadByte(stream);
        // Reaching the device end, even on the byte just read, is treated as the trailer.
        if (atEnd())
            block = 0x3B;
        switch (block) {
        case 0x21: {
            const int label = ReadByte(stream);
            // Only the control extension read while images equals wanted is kept; the size byte
            // and the terminator around its four data bytes are skipped.
            if (label == 0xF9 && images == wanted) {
                ReadByte(stream);
                const QByteArray data = ReadBytes(stream, 4);
                std::memcpy(control, data.constData(), 4);
                ReadByte(stream);
            } else if (label == 0xFE) {
                ReadComments(stream, params);
            } else {
                SkipSubBlocks(stream);
            }
            break;
        }
        case 0x2C: {
            const QByteArray descriptor = ReadBytes(stream, 9);
            const int flags = uint8_t(descriptor[8]);
            const bool hasLocal = flags & 0x80;
            // The local table is read even for skipped frames so the stream moves past it.
            if (hasLocal)
                ReadTable(stream, flags, local);
            if (images != wanted) {
                // The single byte before the data sub-blocks is skipped along with them.
                ReadByte(stream);
                SkipSubBlocks(stream);
                ++images;
                break;
            }
            progress.report(30);
            if (progress.cancelled()) {
                ended = true;
                break;
            }
            const ColourTable &table = hasLocal ? local : global;
            const int width = Word(descriptor, 4), height = Word(descriptor, 6);
            params.GifTranspColor = table[control[3]];
            params.GifLeft = Word(descriptor, 0);
            params.GifTop = Word(descriptor, 2);
            params.ImageWidth = params.OriginalWidth = width;
            params.ImageHeight = params.OriginalHeight = height;
            params.GifDelay = control[1] | control[2] << 8;
            params.GifTransparent = control[0] & 1;
            params.GifDisposal = uint8_t((control[0] >> 2) & 7);
            params.GifInterlaced = flags & 0x40;

            std::vector<uint8_t> indices;
            if (paramsOnly) {
                ReadByte(stream);
                SkipSubBlocks(stream);
            } else {
                if (width == 0 || height == 0) {
                    ended = true; // an empty frame ends the read uncounted
                    break;
                }
                // A frame's data cannot describe more than a few thousand
                // pixels per byte; anything larger is a damaged or hostile
                // file. Beyond the picture budget nothing is decoded either.
                const qint64 pixels = qint64(width) * height;
                // E.g. 100 bytes left allow at most 409,600 pixels.
                if (pixels > MaxPicturePixels || pixels > std::max<qint64>(size - stream.pos(), 0) * 4096) {
                    progress.setCancelled();
                    break;
                }
                indices.assign(size_t(pixels), 0);
                const TGifDecompressor decompress =
                    params.GifDecompressor ? params.GifDecompressor : DefaultGifDecompressor.load();
                const qint64 before = stream.pos();
                if (decompress)
                    decompress(stream, height, width, indices.data(), params.GifInterlaced);
                // A stream that did not move counts as a failed decode, which also covers having
                // no decompressor.
                if (stream.pos() == before) {
                    progress.setCancelled();
                    break;
                }
                progress.report(70);
                if (progress.cancelled()) {
                    ended = true;
                    break;
                }
            }
            const int tableFlags = hasLocal ? flags : screenFlags;
            params.GifPalette = table;
            // Set before BuildBitmap, which tests it for the mono case: table flags 3 give 4 bits
            // and 16 palette entries, no table at all gives 8.
            params.BitsPerSample = hasLocal || hasGlobal ? (tableFlags & 7) + 1 : 8;
            params.GifPaletteCount = 1 << params.BitsPerSample;
            // The mask is built only when the caller wants one and the frame is transparent.
            if (!paramsOnly)
                BuildBitmap(indices, width, height, table, params, !noMask && params.GifTransparent, control[3],
                            bitmap, mask);
            // The walk goes on after the wanted frame so later frames are counted too.
            ++images;
            break;
        }
        case 0x3B:
            ended = true;
            break;
        default:
            break;
        }
    }
    // count holds the frames passed so far even when the walk stopped early.
    count = images;
    params.GifImageCount = images;
    if (!progress.cancelled())
        progress.report(100);
}
