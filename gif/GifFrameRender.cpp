// Frames to bitmaps and back: rendering a frame's indices through its
// palette, importing indexed bitmaps, and copying frames.
#include "gif/GifPicture.h"

#include "gif/DibRows.h"

#include <cstring>

namespace {
const QString Rendering = QStringLiteral("Rendering...");
const QString Converting = QStringLiteral("Converting...");
} // namespace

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
    QImage bitmap;
    const bool wantMask = maskPending_ && UsesKeyColor();
    maskPending_ = false;
    const uint8_t key = wantMask ? ControlExtension->KeyIndex() : 0;
    QImage mask;
    if (wantMask) {
        mask = QImage(width, height, QImage::Format_Mono);
        if (mask.isNull())
            RaiseGifError(GifMsg::DibAllocationFailed);
        mask.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        mask.fill(0);
    }
    bool masked = false;
    {
        TDIBWriter writer(bitmap, FramePalette(), height, width, pf8bit);
        for (int y = 0; y < height; ++y) {
            if (y % 32 == 0)
                Picture()->ReportProgress(this, TProgressStage::psRunning, int(int64_t(y) * 100 / height), false,
                                          Rendering);
            const uint8_t *source = PixelRow(y);
            std::memcpy(writer.ScanLine(y), source, size_t(width));
            if (wantMask) {
                uint8_t *bits = mask.scanLine(y);
                for (int x = 0; x < width; ++x)
                    if (source[x] == key) {
                        bits[x >> 3] |= uint8_t(0x80 >> (x & 7));
                        masked = true;
                    }
            }
        }
    }
    rendered_ = bitmap;
    if (masked)
        mask_ = mask;
}

void TGIFSubImage::RenderDithered()
{
    RaiseGifError(GifMsg::DitheringMissing);
}

void TGIFSubImage::Assign(const QImage &bitmap)
{
    ClearFrame();
    if (bitmap.isNull())
        return;
    if (bitmap.format() != QImage::Format_Indexed8)
        RaiseGifError(GifMsg::TrueColorImportMissing);
    ImportIndexed(bitmap);
}

void TGIFSubImage::ImportIndexed(const QImage &bitmap)
{
    TGIFPicture *picture = Picture();
    picture->ReportProgress(this, TProgressStage::psStarting, 0, false, Converting);
    try {
        PlaceFrame(Left(), Top(), bitmap.width(), bitmap.height());
        RequirePixels();
        colorTable_.TakeFromPalette(bitmap.colorTable());
        for (int y = 0; y < bitmap.height(); ++y)
            std::memcpy(PixelRow(y), bitmap.constScanLine(y), size_t(bitmap.width()));
        rendered_ = bitmap;
    } catch (...) {
        picture->ReportProgress(this, TProgressStage::psEnding, 0, picture->PaletteReplaced, Converting);
        throw;
    }
    picture->ReportProgress(this, TProgressStage::psEnding, 100, picture->PaletteReplaced, Converting);
}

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
