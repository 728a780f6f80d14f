/*
 * Wraps giflib as an independent decoder and encoder for tests. GiflibDecode feeds bytes in memory
 * to DGifSlurp through a read callback and copies the screen, colour tables, frames and graphic
 * control values into plain structs. GiflibEncode writes a list of OracleFrame through a callback
 * that appends to a QByteArray. OracleFrame serves both as what decoding reports and as what
 * encoding takes.
 */
#pragma once

// giflib as a black-box oracle: what it decodes from GIF bytes.
#include <gif_lib.h>

#include <QByteArray>
#include <QList>
#include <QRgb>

#include <algorithm>
#include <cstring>

struct OracleFrame {
    int left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    QByteArray pixels;
    QByteArray localColors; // RGB triples
    // -1 also stays when no graphic control block is found among the frame's extensions.
    int delay = -1, disposal = -1, transparent = -1; // -1: no graphic control block
};

struct OracleGif {
    bool ok = false;
    int width = 0, height = 0;
    QByteArray globalColors;
    QList<OracleFrame> frames;
};

namespace oracle_detail {
// A read position over the bytes, handed to giflib as UserData.
struct Source {
    const QByteArray *bytes;
    qsizetype pos;
};
inline int Read(GifFileType *gif, GifByteType *buffer, int count)
{
    auto *source = static_cast<Source *>(gif->UserData);
    // Copies at most what is left, so near the end it returns fewer bytes than asked, 0 once
    // exhausted, and giflib treats the short read as an error.
    const int n = int(std::min<qsizetype>(count, source->bytes->size() - source->pos));
    std::memcpy(buffer, source->bytes->constData() + source->pos, size_t(n));
    source->pos += n;
    return n;
}
inline QByteArray Colors(const ColorMapObject *map)
{
    QByteArray out;
    // Three bytes per entry, red, green, blue; a null map gives no bytes.
    if (map)
        for (int i = 0; i < map->ColorCount; ++i)
            out += QByteArray(1, char(map->Colors[i].Red)) + char(map->Colors[i].Green) + char(map->Colors[i].Blue);
    return out;
}
} // namespace oracle_detail

// Decodes with DGifSlurp; `ok` is false when giflib reports an error (the
// frames it finished are still listed).
inline OracleGif GiflibDecode(const QByteArray &bytes)
{
    OracleGif result;
    oracle_detail::Source source{&bytes, 0};
    int error = 0;
    GifFileType *gif = DGifOpen(&source, oracle_detail::Read, &error);
    // giflib refused the bytes, so ok stays false and no frames are listed.
    if (!gif)
        return result;
    result.ok = DGifSlurp(gif) == GIF_OK;
    result.width = gif->SWidth;
    result.height = gif->SHeight;
    result.globalColors = oracle_detail::Colors(gif->SColorMap);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage &image = gif->SavedImages[i];
        // An image without raster bits was not decoded, so listing stops there.
        if (!image.RasterBits)
            break;
        OracleFrame frame;
        frame.left = image.ImageDesc.Left;
        frame.top = image.ImageDesc.Top;
        frame.width = image.ImageDesc.Width;
        frame.height = image.ImageDesc.Height;
        frame.interlaced = image.ImageDesc.Interlace;
        frame.pixels = QByteArray(reinterpret_cast<const char *>(image.RasterBits), qsizetype(frame.width) * frame.height);
        frame.localColors = oracle_detail::Colors(image.ImageDesc.ColorMap);
        GraphicsControlBlock gcb;
        // The loop keeps the values only when a graphic control block really is among the image's
        // extensions.
        if (DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK) {
            bool found = false;
            for (int e = 0; e < image.ExtensionBlockCount; ++e)
                found = found || image.ExtensionBlocks[e].Function == GRAPHICS_EXT_FUNC_CODE;
            if (found) {
                frame.delay = gcb.DelayTime;
                frame.disposal = gcb.DisposalMode;
                frame.transparent = gcb.TransparentColor;
            }
        }
        result.frames.append(frame);
    }
    // Also closes after a failed slurp.
    DGifCloseFile(gif, &error);
    return result;
}

namespace oracle_detail {
inline int Append(GifFileType *gif, const GifByteType *data, int count)
{
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(data), count);
    // Returning count tells giflib every byte was taken.
    return count;
}
} // namespace oracle_detail

// The global colour table GiflibEncode writes.
inline const QList<QRgb> OracleColours = {qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};

// GIF bytes as giflib writes them: the logical screen with OracleColours as
// its global table, then the frames (place, size, interlacing, pixels; a
// graphic control block when `delay` is 0 or more). Empty when giflib fails.
inline QByteArray GiflibEncode(int screenWidth, int screenHeight, const QList<OracleFrame> &frames)
{
    QByteArray bytes;
    int error = 0;
    GifFileType *gif = EGifOpen(&bytes, oracle_detail::Append, &error);
    if (!gif)
        return {};
    GifColorType entries[4];
    for (int i = 0; i < 4; ++i)
        entries[i] = {GifByteType(qRed(OracleColours[i])), GifByteType(qGreen(OracleColours[i])),
                      GifByteType(qBlue(OracleColours[i]))};
    ColorMapObject *map = GifMakeMapObject(4, entries);
    // 4 colours, colour resolution 2, background index 0.
    bool ok = EGifPutScreenDesc(gif, screenWidth, screenHeight, 2, 0, map) == GIF_OK;
    for (const OracleFrame &frame : frames) {
        if (frame.delay >= 0 && ok) {
            GraphicsControlBlock control{};
            // A disposal of -1 is written as 0.
            control.DisposalMode = std::max(frame.disposal, 0);
            control.DelayTime = frame.delay;
            control.TransparentColor = frame.transparent;
            GifByteType block[4];
            EGifGCBToExtension(&control, block);
            ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, block) == GIF_OK;
        }
        ok = ok && EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, frame.interlaced,
                                    nullptr) == GIF_OK;
        // Interlaced rows are written in the order of the passes.
        static const int start[4] = {0, 4, 2, 1};
        static const int step[4] = {8, 8, 4, 2};
        const int passes = frame.interlaced ? 4 : 1;
        // EGifPutLine takes a non-const pointer.
        auto *pixels = reinterpret_cast<GifPixelType *>(const_cast<char *>(frame.pixels.constData()));
        for (int pass = 0; pass < passes && ok; ++pass)
            for (int y = passes == 4 ? start[pass] : 0; y < frame.height && ok; y += passes == 4 ? step[pass] : 1)
                ok = EGifPutLine(gif, pixels + qsizetype(y) * frame.width, frame.width) == GIF_OK;
    }
    // Closing runs even after an earlier failure, and the result counts only if every step worked.
    ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
    GifFreeMapObject(map);
    return ok ? bytes : QByteArray();
}

// A pattern of the four OracleColours that differs along both sides.
inline QByteArray OraclePattern(int width, int height, int seed = 0)
{
    // Each index is (x*7 + y*3 + x/13 + y/11 + seed) mod 4; for example, 3 at (1, 0), 3 at (0, 1)
    // and 2 at (1, 1).
    QByteArray pixels(qsizetype(width) * height, '\0');
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[qsizetype(y) * width + x] = char((x * 7 + y * 3 + x / 13 + y / 11 + seed) % 4);
    return pixels;
}
