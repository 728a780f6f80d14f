#pragma once

#include <QColor>
#include <QFont>
#include <QString>

// The one-line text form of a font kept in the settings file: hexadecimal
// fields, upper-case and zero-padded, followed by the face name, formatted as
// "%.8X%.8X%.4X%.4X%.1X%.2X%.1X%.4X%s":
//   colour (0x00BBGGRR; the top bit marks a system colour), height in pixels
//   (negative: character height), point size, pixels per inch (96), pitch
//   (0 default, 2 fixed), Windows charset (134, GB2312), style (bit 0 bold,
//   bit 1 italic, bit 2 underline, bit 3 strike-out), the name's length in
//   bytes, and the face name in UTF-8.
// A value that needs more digits than its width widens its field.

// The font text of a font and its colour. The size is taken in pixels (the
// point size at 96 pixels per inch when the font has no pixel size).
QString FontToText(const QFont &font, const QColor &color);

// Applies a font text to a font and its colour. A text of 32 characters or
// fewer, or one with any bad field or a size above the font dialog's 683
// pixels (512 points), changes nothing and returns false. The
// pixel size comes from a negative height, otherwise from the point size.
// A system colour becomes the palette's window-text colour.
bool TextToFont(const QString &text, QFont &font, QColor &color);
