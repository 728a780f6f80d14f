#pragma once

// Black-and-white bitmaps (QImage::Format_Mono): eight pixels a byte, the
// leftmost in the high bit; bit 0 black, bit 1 white.
#include <QImage>

#include <cstdint>

// A width x height bitmap of black and white, all bits 0; null when it
// cannot be allocated.
inline QImage BlankMonoImage(int width, int height)
{
    QImage mono(width, height, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    mono.fill(0);
    return mono;
}

inline void SetMonoBit(uint8_t *row, int x) { row[x >> 3] |= uint8_t(0x80 >> (x & 7)); }

inline uint8_t MonoBit(const uint8_t *row, int x) { return uint8_t((row[x >> 3] >> (7 - (x & 7))) & 1); }
