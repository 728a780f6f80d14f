#pragma once

#include "support/QStringPrinter.h"

#include "gif/GifPicture.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <ostream>
#include <utility>
#include <vector>

// Hand-made GIF bytes for the codec's tests.

inline QByteArray Le16(int v)
{
    return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char((v >> 8) & 0xFF));
}

// Header and logical screen; a global table of `colors` greys (a power of two) when colors > 0.
inline QByteArray GifStart(int width, int height, int colors = 0, const char *signature = "GIF89a")
{
    QByteArray b(signature, 6);
    int bits = 0;
    while (colors > 0 && (2 << bits) < colors)
        ++bits;
    b += Le16(width) + Le16(height) + char(colors > 0 ? 0x80 | bits : 0) + char(0) + char(0);
    for (int i = 0; i < colors; ++i)
        b += QByteArray(3, char(i * 255 / std::max(1, colors - 1)));
    return b;
}

// Packs (code, width) pairs least significant bit first.
inline QByteArray PackCodes(const std::vector<std::pair<int, int>> &codes)
{
    QByteArray out;
    uint32_t bucket = 0;
    int bits = 0;
    for (auto [code, width] : codes) {
        bucket |= uint32_t(code) << bits;
        bits += width;
        while (bits >= 8) {
            out += char(bucket & 0xFF);
            bucket >>= 8;
            bits -= 8;
        }
    }
    if (bits > 0)
        out += char(bucket & 0xFF);
    return out;
}

// Data cut into sub-blocks of `blockSize` bytes, then the terminator.
inline QByteArray SubBlocks(const QByteArray &data, int blockSize = 255)
{
    QByteArray out;
    for (qsizetype at = 0; at < data.size(); at += blockSize) {
        const qsizetype n = std::min<qsizetype>(blockSize, data.size() - at);
        out += char(n) + data.mid(at, n);
    }
    return out + char(0);
}

// Image data of minimum code size 2 for indices below 4, every pixel a code
// of its own: a clear code every two pixels keeps every code 3 bits wide, so
// any decoder reads it the same way.
inline QByteArray PlainImageData(const QByteArray &indices)
{
    std::vector<std::pair<int, int>> codes;
    for (qsizetype i = 0; i < indices.size(); ++i) {
        if (i % 2 == 0)
            codes.emplace_back(4, 3);
        codes.emplace_back(uint8_t(indices[i]), 3);
    }
    codes.emplace_back(5, 3);
    return char(2) + SubBlocks(PackCodes(codes));
}

// An image descriptor (no local table unless `localColors` > 0).
inline QByteArray ImageDescriptor(int left, int top, int width, int height, bool interlaced = false,
                                  int localColors = 0)
{
    int bits = 0;
    while (localColors > 0 && (2 << bits) < localColors)
        ++bits;
    QByteArray b(1, ',');
    b += Le16(left) + Le16(top) + Le16(width) + Le16(height);
    b += char((localColors > 0 ? 0x80 | bits : 0) | (interlaced ? 0x40 : 0));
    for (int i = 0; i < localColors; ++i)
        b += QByteArray(1, char(i)) + char(255 - i) + char(7);
    return b;
}

inline QByteArray GraphicControl(int delay, int disposal = 0, int key = -1)
{
    QByteArray b("\x21\xF9\x04", 3);
    b += char((disposal << 2) | (key >= 0 ? 1 : 0)) + Le16(delay) + char(key >= 0 ? key : 0) + char(0);
    return b;
}

// Collects the warnings a picture reports.
struct WarningLog {
    QStringList messages;
    void Attach(TGIFPicture &picture)
    {
        picture.OnFormatWarning = [this](const void *, int, const QString &m) { messages << m; };
    }
};

// Pixel indices of a frame, rows top to bottom.
inline QByteArray FramePixels(TGIFSubImage *frame)
{
    if (!frame->PixelData())
        return {};
    return QByteArray(reinterpret_cast<const char *>(frame->PixelData()), qsizetype(frame->PixelDataSize()));
}
