#pragma once

// giflib as a black-box oracle: what it decodes from GIF bytes.
#include <gif_lib.h>

#include <QByteArray>
#include <QList>

#include <cstring>

struct OracleFrame {
    int left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    QByteArray pixels;
    QByteArray localColors; // RGB triples
    int delay = -1, disposal = -1, transparent = -1; // -1: no graphic control block
};

struct OracleGif {
    bool ok = false;
    int width = 0, height = 0;
    QByteArray globalColors;
    QList<OracleFrame> frames;
};

namespace oracle_detail {
struct Source {
    const QByteArray *bytes;
    qsizetype pos;
};
inline int Read(GifFileType *gif, GifByteType *buffer, int count)
{
    auto *source = static_cast<Source *>(gif->UserData);
    const int n = int(std::min<qsizetype>(count, source->bytes->size() - source->pos));
    std::memcpy(buffer, source->bytes->constData() + source->pos, size_t(n));
    source->pos += n;
    return n;
}
inline QByteArray Colors(const ColorMapObject *map)
{
    QByteArray out;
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
    if (!gif)
        return result;
    result.ok = DGifSlurp(gif) == GIF_OK;
    result.width = gif->SWidth;
    result.height = gif->SHeight;
    result.globalColors = oracle_detail::Colors(gif->SColorMap);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage &image = gif->SavedImages[i];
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
    DGifCloseFile(gif, &error);
    return result;
}
