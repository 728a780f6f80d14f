#pragma once

#include <QByteArray>

// Whether the bytes of a picture end before the data of image `index` does:
// a file still being copied, or cut off. Only the formats whose decoders make
// a whole picture of such a file (what arrived, the rest filled with grey,
// black or what the memory held) are looked at: JPEG, BMP, GIF and XBM. The
// other decoders (PNG, TIFF, WebP, TGA, ICO, the PNM family...) refuse it
// themselves. The format is told by the signature the bytes start with, as
// those decoders tell it.
bool IsPictureCutShort(const QByteArray &bytes, int index = 0);
