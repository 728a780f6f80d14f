/*
 * Builds overlay layers and lays them onto a frame. Each factory fills either a layer's bitmap or
 * its text. ComposeOverlays walks the list in order, blending a non-null bitmap with white as the
 * key colour, or else drawing the layer's text.
 */
#include "compose/FrameOverlays.h"

#include "compose/BitmapBlend.h"
#include "compose/TextOverlay.h"

OverlayLayer OverlayLayer::Bitmap(const QImage &bitmap, const OverlayPlace &place)
{
    OverlayLayer layer;
    layer.bitmap = bitmap;
    layer.place = place;
    return layer;
}

OverlayLayer OverlayLayer::Mask(const QImage &mask)
{
    // Centred with offset 0, 0, so a mask of the frame's size covers the frame exactly.
    return Bitmap(mask, OverlayPlace{opCenter, 0, 0});
}

OverlayLayer OverlayLayer::Text(const QString &text, const OverlayFont &font, const OverlayPlace &place)
{
    OverlayLayer layer;
    layer.text = text;
    layer.font = font;
    layer.place = place;
    return layer;
}

OverlayLayer OverlayLayer::RenderedText(const QString &text, const OverlayFont &font, const OverlayPlace &place)
{
    OverlayLayer layer;
    // Empty text leaves the bitmap null, and text stays empty, so ComposeOverlays draws nothing
    // for this layer.
    if (!text.isEmpty())
        RenderTextBitmap(layer.bitmap, font.font, font.color, text);
    layer.place = place;
    return layer;
}

void ComposeOverlays(QImage &frame, const QList<OverlayLayer> &layers)
{
    // A null frame is left untouched; any other frame is converted to BGR888 in place before the
    // layers are drawn.
    if (frame.isNull())
        return;
    if (frame.format() != QImage::Format_BGR888)
        frame.convertTo(QImage::Format_BGR888);
    for (const OverlayLayer &layer : layers) {
        if (!layer.bitmap.isNull())
            DrawBitmapAt(frame, layer.bitmap, layer.place.position, layer.place.x, layer.place.y, 100,
                         kWhiteKeyColor);
        else if (!layer.text.isEmpty())
            DrawTextAt(frame, layer.font.font, layer.font.color, layer.text, layer.place.position, layer.place.x,
                       layer.place.y);
    }
}
