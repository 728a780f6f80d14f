#pragma once

#include "compose/OverlayPosition.h"

#include <QImage>
#include <QPoint>

#include <cstdint>

// Colours here are 0x00BBGGRR (red in the low byte). A key colour with bits
// above the low 24 matches no pixel, so nothing is transparent then.
constexpr uint32_t kWhiteKeyColor = 0xFFFFFF;

// Blends Source onto Target with Source's top-left corner at `point`. Target
// becomes 24-bit (Format_BGR888) when it is not; Source is read as 24-bit.
// Source pixels of the key colour leave the target unchanged; every other
// channel becomes ((100 - opacity) * target + opacity * source) / 100,
// truncated and clamped to 0..255. Parts outside Target are skipped.
void BlendBitmapAt(QImage &target, const QImage &source, QPoint point, int opacity, uint32_t keyColor);

// Places Overlay on Target by position code (see OverlayOrigin) and blends it
// there with BlendBitmapAt. opNone draws nothing.
void DrawBitmapAt(QImage &target, const QImage &overlay, int position, int x, int y, int opacity,
                  uint32_t keyColor);
