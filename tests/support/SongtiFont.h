#pragma once

// The overlay font the tests draw their texts in: the program's default
// family, at a size in pixels.

#include "compose/FrameOverlays.h"

#include <QColor>
#include <QFont>

inline OverlayFont SongtiFont(int pixels, const QColor &color, bool bold = false)
{
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return {font, color};
}
