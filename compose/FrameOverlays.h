#pragma once

#include "compose/OverlayPosition.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QString>

// Laying the overlays of a slideshow frame (mask, picture watermark, text
// watermark, shooting time, lyric line) onto the frame. The preview and the
// encoder's frame composition both describe their overlays as an ordered list
// of layers and hand it to ComposeOverlays, so a previewed frame and an
// encoded one go through the same drawing.

// Where a layer goes: a position code of the main window's radio groups and
// the given x, y used by opGivenXY.
struct OverlayPlace {
    int position = opNone;
    int x = 0;
    int y = 0;
};

// A font with the colour its text is drawn in.
struct OverlayFont {
    QFont font;
    QColor color = Qt::black;
};

// One overlay of a frame: a bitmap blended with white as the key colour at
// opacity 100 (mask, picture watermark, text rendered by RenderTextBitmap), or
// a line of text drawn straight on with a transparent background.
struct OverlayLayer {
    QImage bitmap;   // a bitmap layer when not null
    QString text;    // a text layer otherwise
    OverlayFont font;
    OverlayPlace place;

    static OverlayLayer Bitmap(const QImage &bitmap, const OverlayPlace &place);
    // The mask: a frame-sized bitmap, centred.
    static OverlayLayer Mask(const QImage &mask);
    static OverlayLayer Text(const QString &text, const OverlayFont &font, const OverlayPlace &place);
    // The text rendered into a white bitmap without bold (RenderTextBitmap)
    // and blended; the encoded frames carry the text watermark and the lyric
    // line this way.
    static OverlayLayer RenderedText(const QString &text, const OverlayFont &font, const OverlayPlace &place);
};

// Lays the layers onto the frame in list order. Empty bitmaps and empty texts
// draw nothing, and so does opNone. The frame becomes 24-bit (Format_BGR888).
void ComposeOverlays(QImage &frame, const QList<OverlayLayer> &layers);
