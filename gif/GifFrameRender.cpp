// Frames to bitmaps and back: importing bitmaps (reducing true-colour ones),
// rendering a frame plain or dithered onto the web colours with its
// transparency mask, and copying frames.
#include "gif/GifPicture.h"

#include "common/MulDiv.h"
#include "gif/ColorLookup.h"
#include "gif/ColorReduction.h"
#include "gif/DibRows.h"
#include "gif/Ditherers.h"
#include "gif/MonoBits.h"
#include "gif/Palettes.h"

#include <cstring>
#include <vector>

namespace {

const QString Rendering = QStringLiteral("Rendering...");
const QString Converting = QStringLiteral("Converting...");

// One byte per pixel, non-zero where the source is transparent (alpha below
// one half); empty when nothing is. Not the clip writer's alpha scan
// (ClipFramePrep.cpp): an imported bitmap keeps its half-opaque pixels, a
// clip frame makes every pixel that is not opaque transparent.
std::vector<uint8_t> TransparentPixels(const QImage &source)
{
    if (!source.hasAlphaChannel())
        return {};
    const QImage argb = source.convertToFormat(QImage::Format_ARGB32);
    const int width = argb.width();
    std::vector<uint8_t> mask(size_t(width) * size_t(argb.height()), 0);
    bool any = false;
    for (int y = 0; y < argb.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        uint8_t *out = mask.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x)
            if (qAlpha(row[x]) < 128) {
                out[x] = 1;
                any = true;
            }
    }
    if (!any)
        mask.clear();
    return mask;
}

// Makes the masked pixels of a frame transparent: the table is sorted by use
// (dropping unused entries), black is appended as the key colour, and the
// masked pixels take it. A full table leaves no room for a key.
void ApplyMaskBitmap(TGIFSubImage &frame, const std::vector<uint8_t> &mask)
{
    TGIFColorMap &table = frame.FrameColorTable();
    table.SortByUse();
    if (table.ColorCount() == 0 || table.ColorCount() >= TGIFColorMap::MaxColors)
        return;
    const int key = table.AddColor(RGBToColor(0, 0, 0));
    const int width = frame.Width();
    bool changed = false;
    for (int y = 0; y < frame.Height(); ++y) {
        uint8_t *row = frame.PixelRow(y);
        const uint8_t *masked = mask.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x)
            if (masked[x]) {
                row[x] = uint8_t(key);
                changed = true;
            }
    }
    if (!changed) {
        table.RemoveColor(key);
        return;
    }
    auto control = std::make_unique<TGIFGraphicControlExtension>(&frame);
    control->SetHasKeyColor(true);
    control->SetKeyIndex(key);
    frame.FrameExtensions().AppendItem(control.get());
    control.release();
}

// The colours of a frame's active table as a 256-entry array. Entries past the
// table count as entry 0, or black for an empty table.
struct FrameColors {
    explicit FrameColors(TGIFColorMap &table) : count(table.ColorCount())
    {
        const uint8_t *entries = table.Entries();
        for (int i = 0; i < 256; ++i) {
            const int source = i < count ? i : 0;
            for (int c = 0; c < 3; ++c)
                rgb[i][c] = count > 0 ? entries[source * 3 + c] : 0;
        }
    }
    int count;
    uint8_t rgb[256][3];
};

// Counts the pixels of a row whose index lies outside a table of `count`
// entries (none for an empty table, which renders black).
bool RowHasStrayIndex(const uint8_t *row, int width, int count)
{
    if (count == 0 || count >= 256)
        return false;
    for (int x = 0; x < width; ++x)
        if (row[x] >= count)
            return true;
    return false;
}

// The mask a render marks the key-coloured pixels in: all clear, or null when
// the render wants none.
QImage BlankKeyMask(bool wanted, int width, int height)
{
    if (!wanted)
        return {};
    QImage mask = BlankMonoImage(width, height);
    if (mask.isNull())
        RaiseGifError(GifMsg::DibAllocationFailed);
    return mask;
}

void ReportRenderProgress(TGIFSubImage &frame, int y, int height)
{
    if (y % 32 == 0)
        frame.Picture()->ReportProgress(&frame, TProgressStage::psRunning, MulDiv(y, 100, height), false, Rendering);
}

} // namespace

// --- rendering -------------------------------------------------------------

const QImage &TGIFSubImage::RenderedBitmap()
{
    if (!rendered_.isNull() || FrameEmpty())
        return rendered_;
    TGIFPicture *picture = Picture();
    picture->ReportProgress(this, TProgressStage::psStarting, 0, false, Rendering);
    try {
        if (picture->DitheredRendering())
            RenderDithered();
        else
            RenderIndexed();
    } catch (...) {
        rendered_ = QImage();
        picture->ReportProgress(this, TProgressStage::psEnding, 0, picture->PaletteReplaced, Rendering);
        throw;
    }
    picture->ReportProgress(this, TProgressStage::psEnding, 100, picture->PaletteReplaced, Rendering);
    if (picture->PaletteReplaced)
        picture->Changed(this);
    return rendered_;
}

void TGIFSubImage::RenderIndexed()
{
    const int width = Width(), height = Height();
    // No table anywhere: black, rather than asking the picture for a palette
    // that it would in turn ask this frame for.
    const QList<QRgb> palette = ActiveColorTable().ColorCount() > 0 ? FramePalette() : QList<QRgb>();
    const int colours = int(std::min<qsizetype>(palette.size(), 256));
    QImage bitmap;
    const bool wantMask = maskPending_ && UsesKeyColor();
    maskPending_ = false;
    const uint8_t key = wantMask ? ControlExtension->KeyIndex() : 0;
    QImage mask = BlankKeyMask(wantMask, width, height);
    bool masked = false, stray = false;
    {
        TDIBWriter writer(bitmap, palette, height, width, pf8bit);
        for (int y = 0; y < height; ++y) {
            ReportRenderProgress(*this, y, height);
            const uint8_t *source = PixelRow(y);
            uint8_t *target = writer.ScanLine(y);
            std::memcpy(target, source, size_t(width));
            if (RowHasStrayIndex(source, width, colours)) {
                // An index past the table would show a colour the file never
                // had: it shows entry 0, as a lookup of a bad index does.
                stray = true;
                for (int x = 0; x < width; ++x)
                    if (target[x] >= colours)
                        target[x] = 0;
            }
            if (wantMask) {
                uint8_t *bits = mask.scanLine(y);
                for (int x = 0; x < width; ++x)
                    if (source[x] == key) {
                        SetMonoBit(bits, x);
                        masked = true;
                    }
            }
        }
    }
    if (stray)
        ReportWarning(1, GifMsg::InvalidColorIndex);
    rendered_ = bitmap;
    if (masked)
        mask_ = mask;
}

void TGIFSubImage::RenderDithered()
{
    const int width = Width(), height = Height();
    QImage bitmap;
    const bool wantMask = maskPending_ && UsesKeyColor();
    maskPending_ = false;
    const uint8_t key = wantMask ? ControlExtension->KeyIndex() : 0;
    const FrameColors colors(ActiveColorTable());
    QImage mask = BlankKeyMask(wantMask, width, height);
    uint8_t fill = 0;
    if (wantMask) {
        // Not the cube index of the key colour: the fill the transparent
        // pixels keep, as files made this way have always had it.
        const uint8_t *k = colors.rgb[key];
        fill = uint8_t((MulDiv(36, k[0], 51) + MulDiv(6, k[1], 51) + k[2] / 51 + 1) % 256);
    }
    bool masked = false;
    const bool stray = colors.count > 0 && colors.count < 256 && [&] {
        for (int y = 0; y < height; ++y)
            if (RowHasStrayIndex(PixelRow(y), width, colors.count))
                return true;
        return false;
    }();
    {
        TNetscapeColorLookup lookup;
        TFloydSteinbergDitherer<TNetscapeColorLookup> ditherer(width, lookup);
        TDIBWriter writer(bitmap, WebSafePalette(), height, width, pf8bit);
        for (int y = 0; y < height; ++y) {
            ReportRenderProgress(*this, y, height);
            const uint8_t *source = PixelRow(y);
            uint8_t *target = writer.ScanLine(y);
            uint8_t *bits = wantMask ? mask.scanLine(y) : nullptr;
            if (wantMask)
                std::memset(target, fill, size_t(width));
            uint8_t r, g, b;
            for (int x = ditherer.Col; x >= 0 && x < width; x = ditherer.Col) {
                const uint8_t index = source[x];
                if (wantMask && index == key) {
                    // A transparent pixel spreads no error; only the column moves.
                    SetMonoBit(bits, x);
                    masked = true;
                    ditherer.Col += ditherer.Step;
                    continue;
                }
                const uint8_t *c = colors.rgb[index];
                target[x] = ditherer.MapPixel(c[0], c[1], c[2], r, g, b);
            }
            ditherer.EndRow();
        }
    }
    if (stray)
        ReportWarning(1, GifMsg::InvalidColorIndex);
    rendered_ = bitmap;
    if (masked)
        mask_ = mask;
}

// --- import ----------------------------------------------------------------

void TGIFSubImage::Assign(const QImage &bitmap)
{
    ClearFrame();
    if (bitmap.isNull() || bitmap.width() == 0 || bitmap.height() == 0)
        return;
    // The frame takes the bitmap's size (which may widen the logical screen)
    // before any pixel work, so an oversized bitmap is refused at once.
    PlaceFrame(Left(), Top(), bitmap.width(), bitmap.height());
    const std::vector<uint8_t> transparent = TransparentPixels(bitmap);
    QImage cached;
    switch (bitmap.format()) {
    case QImage::Format_Indexed8:
        cached = bitmap;
        break;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        cached = bitmap.convertToFormat(QImage::Format_Indexed8);
        break;
    default: {
        QImage source = bitmap;
        TGIFPicture *picture = Picture();
        cached = ReducePalette(source, picture ? picture->PaletteReduction : prOctreeSystem,
                               picture ? picture->DitherKind : dkFloydSteinberg,
                               picture ? picture->PaletteBits : 8);
        if (cached.isNull())
            RaiseGifError(GifMsg::ReductionGaveNothing);
        break;
    }
    }
    ImportIndexed(cached);
    if (!transparent.empty())
        ApplyMaskBitmap(*this, transparent);
}

// Takes the pixels and colours of a bitmap that Assign has reduced or copied
// (8 bits with a colour table, or 24 bits of at most 256 colours); the bitmap
// stays as the frame's rendered bitmap.
void TGIFSubImage::ImportIndexed(const QImage &bitmap)
{
    TGIFPicture *picture = Picture();
    const auto report = [&](TProgressStage stage, int percent) {
        if (picture)
            picture->ReportProgress(this, stage, percent, stage == TProgressStage::psEnding && picture->PaletteReplaced,
                                    Converting);
    };
    const int width = bitmap.width(), height = bitmap.height();
    report(TProgressStage::psStarting, 0);
    try {
        RequirePixels();
        if (bitmap.format() == QImage::Format_Indexed8) {
            colorTable_.TakeFromPalette(bitmap.colorTable());
            for (int y = 0; y < height; ++y) {
                if (y % 32 == 0)
                    report(TProgressStage::psRunning, MulDiv(y, 100, height));
                std::memcpy(PixelRow(y), bitmap.constScanLine(y), size_t(width));
            }
        } else {
            // 24 bits: the table is built from the pixels. Runs and repeating
            // colours are found in a ring of the 8 most recent colours
            // before the table is searched; a 257th colour overflows it.
            const QImage bgr = bitmap.format() == QImage::Format_BGR888
                                   ? bitmap
                                   : bitmap.convertToFormat(QImage::Format_BGR888);
            struct Slot {
                uint32_t color;
                uint8_t index;
                bool used;
            };
            Slot ring[8] = {};
            int recent = 7;
            for (int y = 0; y < height; ++y) {
                if (y % 32 == 0)
                    report(TProgressStage::psRunning, MulDiv(y, 100, height));
                const uint8_t *p = bgr.constScanLine(y);
                uint8_t *out = PixelRow(y);
                for (int x = 0; x < width; ++x, p += 3) {
                    const uint32_t color = RGBToColor(p[2], p[1], p[0]);
                    int slot = recent;
                    bool hit = false;
                    do {
                        if (!ring[slot].used)
                            break;
                        if (ring[slot].color == color) {
                            hit = true;
                            break;
                        }
                        slot = (slot + 7) & 7;
                    } while (slot != recent);
                    if (hit) {
                        recent = slot;
                        out[x] = ring[slot].index;
                        continue;
                    }
                    int index = colorTable_.FindColor(color);
                    if (index < 0)
                        index = colorTable_.AddColor(color);
                    recent = (recent + 1) & 7;
                    ring[recent] = {color, uint8_t(index), true};
                    out[x] = uint8_t(index);
                }
            }
        }
        rendered_ = bitmap;
    } catch (...) {
        report(TProgressStage::psEnding, 0);
        throw;
    }
    report(TProgressStage::psEnding, 100);
}

// --- copy ------------------------------------------------------------------

void TGIFSubImage::Assign(const TGIFSubImage *source)
{
    if (source == this)
        return;
    ClearFrame();
    if (!source)
        return;
    // Extensions travel through their file form, so the copy owns its own.
    GifWriteStream written;
    const_cast<TGIFSubImage *>(source)->FrameExtensions().SaveItems(written);
    if (written.Size() > 0) {
        GifReadStream reread(written.Bytes());
        extensions_->LoadItems(reread);
    }
    if (source->FrameEmpty())
        return;
    Descriptor = source->Descriptor;
    usesKeyColor_ = source->usesKeyColor_;
    AllocPixels();
    std::memcpy(pixels_.get(), source->pixels_.get(), size_t(pixelsSize_));
    colorTable_.Assign(source->colorTable_);
    rendered_ = source->rendered_;
}
