#pragma once

// Frames and a block walker shared by the clip writer and filter reader tests.

#include <QByteArray>
#include <QImage>

#include <algorithm>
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

} // namespace cliptest
