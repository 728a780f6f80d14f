/*
 * Converts a picture to 24-bit BGR, picks a palette for the reduction mode, and builds an 8-bit
 * target whose colour table holds that palette. It then chooses a colour lookup and runs the rows
 * through the ditherer that WithDitherer selects. Monochrome, grey and web-safe modes use
 * fixed-formula lookups; every other palette goes through the cell-searching lookup.
 */
#include "gif/ColorReduction.h"

#include "gif/ColorLookup.h"
#include "gif/Ditherers.h"
#include "gif/GifException.h"
#include "gif/OctreeQuantizer.h"

#include <algorithm>
#include <optional>

namespace {

template <class Ditherer>
void ditherRows(Ditherer &d, const QImage &bgr24, QImage &target)
{
    const int width = bgr24.width();
    for (int y = 0; y < bgr24.height(); ++y) {
        const uchar *source = bgr24.constScanLine(y);
        uchar *out = target.scanLine(y);
        uint8_t r, g, b;
        // The ditherer picks each next column through Col, and a column outside 0..width-1 ends
        // the row. Bytes are blue, green, red, so p[2] is red.
        for (int x = d.Col; x >= 0 && x < width; x = d.Col) {
            const uchar *p = source + 3 * x;
            out[x] = d.MapPixel(p[2], p[1], p[0], r, g, b);
        }
        d.EndRow();
    }
}

std::optional<LogicalPalette> paletteFor(int mode, const QImage &bgr24, int bits,
                                         const LogicalPalette *customPalette)
{
    switch (mode) {
    case prSystem20:
        return StockPalette();
    case prHalftone256:
        return HalftonePalette();
    case prSystemGray4:
        return SystemGray4Palette();
    case prMonochrome:
        return MonochromePalette();
    case prGray256:
        return GrayScalePalette();
    case prWebSafe216:
        return WebSafePalette();
    case prOctree:
        // The palette size is 1 << clamp(bits, 1, 8): bits 4 gives 16 colours, bits 0 gives 2.
        return BuildOctreePalette(bgr24, 1 << std::clamp(bits, 1, 8), 8, false);
    case prOctreeSystem:
        return BuildOctreeBitmapPalette(bgr24, 256, 8, true);
    case prCustomPalette:
        // A null custom palette yields an empty one, which makes ReducePalette answer a null
        // image.
        return customPalette ? customPalette->mid(0, 256) : LogicalPalette();
    default:
        return std::nullopt;
    }
}

QImage indexedTarget(const QImage &source, const LogicalPalette &palette)
{
    QImage target(source.size(), QImage::Format_Indexed8);
    if (target.isNull())
        return target;
    QList<QRgb> table = palette.mid(0, 256);
    // Pads to 256 entries with black, so 216 web-safe colours are followed by 40 black entries.
    table.resize(256, qRgb(0, 0, 0));
    target.setColorTable(table);
    return target;
}

// Maps every pixel of a 24-bit picture through the ditherer of `dither` onto
// an 8-bit target of the same size, serpentine.
template <class Lookup>
void DitherImage(const QImage &bgr24, QImage &target, int dither, Lookup &lookup)
{
    WithDitherer(dither, bgr24.width(), lookup, [&](auto &d) { ditherRows(d, bgr24, target); });
}

} // namespace

QImage ReducePalette(QImage &source, int mode, int dither, int bits, const LogicalPalette *customPalette)
{
    // Only prNone leaves `source` itself unchanged.
    if (mode == prNone)
        return source.convertToFormat(QImage::Format_BGR888);
    if (source.format() != QImage::Format_BGR888 && !source.isNull())
        source = source.convertToFormat(QImage::Format_BGR888);

    const std::optional<LogicalPalette> palette = paletteFor(mode, source, bits, customPalette);
    if (!palette || palette->isEmpty())
        return {};
    // This check comes before the dimension test, so a bad dither kind answers a null image even
    // for a picture without pixels.
    if (dither < dkNearest || dither > dkBurkes)
        return {};

    if (source.width() <= 0 || source.height() <= 0)
        RaiseGifError(GifMsg::InvalidDimensions);
    QImage target = indexedTarget(source, *palette);
    if (target.isNull())
        RaiseGifError(GifMsg::DibAllocationFailed);
    switch (mode) {
    case prMonochrome: {
        TMonochromeLookup lookup;
        DitherImage(source, target, dither, lookup);
        break;
    }
    case prGray256: {
        TGrayScaleLookup lookup;
        DitherImage(source, target, dither, lookup);
        break;
    }
    case prWebSafe216: {
        TNetscapeColorLookup lookup;
        DitherImage(source, target, dither, lookup);
        break;
    }
    // Stock, halftone, grey-4, octree and custom palettes have no formula, so they get the exact
    // nearest-entry search.
    default: {
        TSlowColorLookup lookup(*palette);
        DitherImage(source, target, dither, lookup);
        break;
    }
    }
    return target;
}
