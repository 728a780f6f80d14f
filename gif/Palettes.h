#pragma once

#include <QList>
#include <QRgb>

// A logical palette: plain colours, at most 256 of them. Alpha is always 255.
using LogicalPalette = QList<QRgb>;

// The fixed palettes a true-colour picture can be reduced to.

// 216 entries: i = r*36 + g*6 + b for r, g, b in 0..5, colour (51r, 51g, 51b).
LogicalPalette WebSafePalette();
// 256 greys, entry i = (i, i, i).
LogicalPalette GrayScalePalette();
// Black, then white.
LogicalPalette MonochromePalette();
// The four system greys 0, 128, 192, 255 (not an even ramp).
LogicalPalette SystemGray4Palette();
// The 20 static system colours: the desktop's default palette.
LogicalPalette StockPalette();
// 256 entries: the first ten static colours, the web-safe cube, twenty greys
// between its steps, and the last ten static colours.
LogicalPalette HalftonePalette();
