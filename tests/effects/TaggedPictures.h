#pragma once

#include "effects/WorkBitmap.h"

#include <cstdint>

// Pictures whose every pixel is unique and says which picture it came from:
// the tag in the top byte, the pixel's place below it.
inline constexpr uint32_t kOld = 0x01000000;
inline constexpr uint32_t kNew = 0x02000000;

inline TWorkBitmap Picture(int w, int h, uint32_t tag)
{
    TWorkBitmap bitmap(w, h);
    for (int y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<uint32_t *>(bitmap.Pixels.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = tag | uint32_t(y * w + x);
    }
    return bitmap;
}
