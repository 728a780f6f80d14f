#pragma once

#include "effects/Region.h"

#include <QImage>

// Block copies between 32-bit work bitmaps (Format_RGB32). Pixels that would
// land outside the target, or come from outside the source, are skipped, so
// the target keeps its own there. With a clip region only target pixels inside
// it are written; a null clip means no clipping, an empty one writes nothing.
// Source and target may be the same bitmap, even overlapping: the block is
// then read as it was before the copy.

// The w x h block at (sx, sy) of src to (x, y) of dst; w or h <= 0 copies nothing.
void CopyBlock(QImage &dst, int x, int y, int w, int h, const QImage &src, int sx, int sy,
               const TRegion *clip = nullptr);

// The sw x sh block of src at (sx, sy) scaled into the w x h block at (x, y),
// taking whole pixels (no blending). A negative extent e at position p covers
// p + e + 1 .. p and mirrors the block. Target pixel i (counted from the
// block's own origin) reads source index s + floor((2i + 1) * |se| / (2 * |e|)),
// counted the same way. Any zero extent draws nothing.
void StretchBlock(QImage &dst, int x, int y, int w, int h, const QImage &src, int sx, int sy, int sw, int sh,
                  const TRegion *clip = nullptr);

// The whole of image copied onto display at (0, 0) through region.
void RevealThrough(QImage &display, const QImage &image, const TRegion &region);
