#pragma once

// Frames, a block walker and the classic insertion-pass construction of a
// clip, shared by the clip writer and filter reader tests.

#include "gif/ClipFramePrep.h"
#include "gif/ClipLzw.h"
#include "gif/ClipParams.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QList>

#include <atomic>
#include <cstdint>
#include <random>
#include <vector>

namespace cliptest {

// A 24-bit frame with smooth gradients and some noise: far more than 256 colours.
inline QImage Photo(int width, int height, unsigned seed)
{
    std::mt19937 random(seed);
    QImage image(width, height, QImage::Format_BGR888);
    const int shift = int(random() % 97);
    for (int y = 0; y < height; ++y) {
        uint8_t *p = image.scanLine(y);
        for (int x = 0; x < width; ++x, p += 3) {
            p[0] = uint8_t((x * 255) / std::max(width - 1, 1));
            p[1] = uint8_t((y * 255) / std::max(height - 1, 1));
            p[2] = uint8_t((x + y + shift + int(random() % 8)) & 0xFF);
        }
    }
    return image;
}

// A 24-bit frame of `colours` distinct colours in stripes.
inline QImage Stripes(int width, int height, int colours)
{
    QImage image(width, height, QImage::Format_BGR888);
    for (int y = 0; y < height; ++y) {
        uint8_t *p = image.scanLine(y);
        for (int x = 0; x < width; ++x, p += 3) {
            const int c = (x + y) % colours;
            p[0] = uint8_t(c * 37);
            p[1] = uint8_t(255 - c * 11);
            p[2] = uint8_t(c * 5 + 3);
        }
    }
    return image;
}

inline uint16_t Word(const QByteArray &bytes, qsizetype at)
{
    return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
}

// One block of a GIF file as the walker meets it.
struct Block {
    char kind;        // 'X' extension, 'I' image, 'T' trailer
    int label = 0;    // of an extension
    qsizetype offset; // of the block's first byte
    QByteArray head;  // extension: its sub-blocks joined; image: the 9 descriptor bytes
    QByteArray table; // image: its local colour table
    QByteArray data;  // image: code-size byte, sub-blocks and terminator as stored
    std::vector<int> subBlockSizes;
};

struct Layout {
    QByteArray header; // 13 bytes
    QByteArray globalTable;
    std::vector<Block> blocks;
    bool complete = false; // ended with a trailer at the file's end
};

inline Layout Walk(const QByteArray &bytes)
{
    Layout layout;
    layout.header = bytes.left(13);
    qsizetype at = 13;
    if (bytes.size() < 13)
        return layout;
    const uint8_t packed = uint8_t(bytes[10]);
    if (packed & 0x80) {
        const qsizetype size = 3 << ((packed & 7) + 1);
        layout.globalTable = bytes.mid(at, size);
        at += size;
    }
    auto subBlocks = [&](Block &block, QByteArray &into) {
        while (at < bytes.size()) {
            const int size = uint8_t(bytes[at++]);
            if (size == 0)
                break;
            block.subBlockSizes.push_back(size);
            into += bytes.mid(at, size);
            at += size;
        }
    };
    while (at < bytes.size()) {
        Block block{};
        block.offset = at;
        const uint8_t kind = uint8_t(bytes[at++]);
        if (kind == 0x21) {
            block.kind = 'X';
            block.label = uint8_t(bytes[at++]);
            subBlocks(block, block.head);
        } else if (kind == 0x2C) {
            block.kind = 'I';
            block.head = bytes.mid(at, 9);
            at += 9;
            const uint8_t flags = uint8_t(block.head[8]);
            if (flags & 0x80) {
                block.table = bytes.mid(at, 3 << ((flags & 7) + 1));
                at += block.table.size();
            }
            const qsizetype start = at++;
            QByteArray joined;
            subBlocks(block, joined);
            block.data = bytes.mid(start, at - start);
        } else if (kind == 0x3B) {
            block.kind = 'T';
            layout.blocks.push_back(block);
            layout.complete = at == bytes.size();
            return layout;
        } else {
            return layout;
        }
        layout.blocks.push_back(block);
    }
    return layout;
}

// The classic construction of a clip, block by block: the first frame as a
// whole one-frame GIF, every later frame inserted by a pass that re-reads the
// whole file and writes the frame after image t - 1, then the loop block
// inserted after the global table.
class InsertionPasses {
public:
    QByteArray build(const QList<QImage> &frames, std::vector<TIOParamsVals> params, bool withLoop)
    {
        QByteArray file;
        for (int i = 0; i < frames.size(); ++i) {
            TIOParamsVals &p = params[size_t(i)];
            p.SetImageIndex(i);
            if (i == 0)
                file = firstFrame(frames[0], p);
            else
                file = insertFrame(file, frames[i], p);
        }
        if (withLoop && !frames.isEmpty())
            file = insertLoop(file);
        return file;
    }

private:
    static void word(QByteArray &out, int v)
    {
        out += char(v & 0xFF);
        out += char((v >> 8) & 0xFF);
    }

    static void encode(QByteArray &out, const TIOParamsVals &p, const TClipFrame &f)
    {
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly | QIODevice::Append);
        LzwEncode(buffer, f.height, f.width, p.GifInterlaced, f.pixels.data(), f.bits);
    }

    QByteArray firstFrame(const QImage &frame, TIOParamsVals &p)
    {
        const TClipFrame f = *PrepareClipFrame(frame, p, true, cancel_);
        QByteArray out = p.GifVersion.left(6);
        out.append(6 - out.size(), '\0');
        word(out, f.width);
        word(out, f.height);
        out += char(0x80 + (f.bits - 1) + (f.bits - 1) * 16);
        out += char(f.background);
        out += char(0);
        out.append(reinterpret_cast<const char *>(f.palette.data()), (f.colorCount + (f.alpha ? 1 : 0)) * 3);
        out += "\x21\xF9\x04";
        out += char((p.GifTransparent ? 1 : 0) + p.GifDisposal * 4);
        word(out, p.GifDelay);
        out += char(f.transparent);
        out += char(0);
        out += char(0x2C);
        word(out, p.GifLeft);
        word(out, p.GifTop);
        word(out, f.width);
        word(out, f.height);
        out += char(p.GifInterlaced ? 64 : 0);
        encode(out, p, f);
        out += "\x21\xFE";
        for (const QString &line : p.GifComments) {
            const QByteArray text = line.toUtf8();
            if (text.size() % 256 == 0)
                continue;
            out += char(text.size() % 256);
            out += text.left(text.size() % 256);
        }
        out += char(0);
        out += char(0x3B);
        return out;
    }

    void insertedFrame(QByteArray &mem, TIOParamsVals &p, const TClipFrame &f)
    {
        mem += "\x21\xF9\x04";
        mem += char((p.GifTransparent ? 1 : 0) + p.GifDisposal * 4);
        word(mem, p.GifDelay);
        mem += char(f.transparent);
        mem += char(0);
        mem += char(0x2C);
        word(mem, p.GifLeft);
        word(mem, p.GifTop);
        word(mem, f.width);
        word(mem, f.height);
        mem += char(0x80 + (f.bits - 1) + (p.GifInterlaced ? 64 : 0));
        mem.append(reinterpret_cast<const char *>(f.palette.data()), (f.colorCount + (f.alpha ? 1 : 0)) * 3);
        encode(mem, p, f);
    }

    QByteArray insertFrame(const QByteArray &file, const QImage &frame, TIOParamsVals &p)
    {
        qsizetype at = 0;
        auto read = [&](qsizetype n) {
            const QByteArray part = file.mid(at, n);
            at = std::min(at + n, file.size());
            return part;
        };
        QByteArray header = read(13);
        if (!header.startsWith("GIF"))
            return file;
        header.replace(3, 3, "89a");
        QByteArray mem = header;
        const uint8_t packed = uint8_t(header[10]);
        if (packed & 0x80)
            mem += read(3 << ((packed & 7) + 1));
        const TClipFrame f = *PrepareClipFrame(frame, p, false, cancel_);
        int c = 0, t = p.GifImageIndex;
        auto copySubBlocks = [&] {
            while (at < file.size()) {
                const QByteArray size = read(1);
                mem += size;
                if (uint8_t(size[0]) == 0)
                    break;
                mem += read(uint8_t(size[0]));
            }
        };
        for (;;) {
            const QByteArray one = read(1);
            uint8_t b = one.isEmpty() ? 0 : uint8_t(one[0]);
            if (at >= file.size())
                b = 0x3B;
            if (b == 0x21) {
                const QByteArray label = read(1);
                if (uint8_t(label[0]) == 0xF9 && c == t) {
                    insertedFrame(mem, p, f);
                    t = -1;
                    ++c;
                }
                mem += char(0x21);
                mem += label;
                copySubBlocks();
            } else if (b == 0x2C) {
                const QByteArray descriptor = read(9);
                mem += char(0x2C);
                mem += descriptor;
                const uint8_t flags = uint8_t(descriptor[8]);
                if (flags & 0x80)
                    mem += read(3 << ((flags & 7) + 1));
                mem += read(1);
                copySubBlocks();
                if (++c == t) {
                    insertedFrame(mem, p, f);
                    t = -1;
                    ++c;
                }
            } else if (b == 0x3B) {
                if (c == t) {
                    insertedFrame(mem, p, f);
                    ++c;
                }
                mem += char(0x3B);
                break;
            }
        }
        return mem;
    }

    static QByteArray insertLoop(const QByteArray &file)
    {
        QByteArray header = file.left(13);
        if (!header.startsWith("GIF"))
            return file;
        header.replace(3, 3, "89a");
        QByteArray mem = header;
        qsizetype at = 13;
        const uint8_t packed = uint8_t(header[10]);
        if (packed & 0x80) {
            mem += file.mid(at, 3 << ((packed & 7) + 1));
            at += 3 << ((packed & 7) + 1);
        }
        qsizetype p = at;
        if (uint8_t(file.at(at)) == 0x21 && uint8_t(file.at(at + 1)) == 0xFF) {
            const int length = uint8_t(file.at(at + 2));
            if (file.mid(at + 2, length + 1) == QByteArray("\x0BNETSCAPE2.0"))
                p += 19;
        }
        mem += QByteArray("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
        mem += file.mid(p);
        return mem;
    }

    std::atomic<bool> cancel_{false};
};

} // namespace cliptest
