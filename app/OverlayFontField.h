#pragma once

#include "compose/FrameOverlays.h"

class ButtonEdit;

// The text-watermark, lyric and shooting-time fields keep the font and colour
// their overlay is drawn in. The field itself shows that face, style and
// colour at the settings page's own text size, so a large overlay font (48 pt)
// leaves the field's height and its button as designed.

// The overlay's font and colour kept by the field.
OverlayFont FieldOverlayFont(const ButtonEdit *field);
// Keeps `font` and `color` for the overlay and shows them in the field.
void SetFieldOverlayFont(ButtonEdit *field, const QFont &font, const QColor &color);
