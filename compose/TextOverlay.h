#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>

// Text on frames is sized in pixels, so an image's resolution never changes
// it. A font given in points is taken at 96 pixels per inch.
QFont PixelSizedFont(const QFont &font);

// Width and height of a single line of text in the font, as it is drawn.
QSize TextExtent(const QFont &font, const QString &text);

// Draws one line of text in the font and colour onto Target with a transparent
// background, its top-left corner placed by position code (see OverlayOrigin)
// for the text's extent. opNone draws nothing.
void DrawTextAt(QImage &target, const QFont &font, const QColor &color, const QString &text, int position,
                int x, int y);

// Target becomes a white 24-bit bitmap (text extent + 2 pixels each way) with
// the text drawn at (0, 0) in the colour. The size is measured with the font
// as given, bold included, but the text is drawn without bold (italic,
// underline and strike-out stay), so a bold font leaves white space at the right.
// With a valid `limit` (the frame the bitmap goes onto) the bitmap is cut to
// it: no more of a long text is rendered than a frame can show. Raises
// QxError when the bitmap cannot be made.
void RenderTextBitmap(QImage &target, const QFont &font, const QColor &color, const QString &text,
                      const QSize &limit = QSize());
