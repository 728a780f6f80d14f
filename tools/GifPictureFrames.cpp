#include "tools/GifPictureFrames.h"

TGifPictureSource::TGifPictureSource(const QString &path)
{
    gif_.PaletteReduction = prOctreeSystem;
    gif_.CutFramesToScreen = true;
    gif_.LoadFromFile(path);
}

QSize TGifPictureSource::ScreenSize() const
{
    return QSize(gif_.Width(), gif_.Height());
}

int TGifPictureSource::FrameCount() const
{
    return gif_.FrameList().FrameTotal();
}

TGifFrameInfo TGifPictureSource::FrameInfo(int index) const
{
    TGIFSubImage *frame = gif_.FrameList().FrameAt(index);
    TGifFrameInfo info;
    info.Bounds = QRect(frame->Left(), frame->Top(), frame->Width(), frame->Height());
    info.HasImage = !frame->FrameEmpty();
    info.HasLocalColors = frame->FrameColorTable().ColorCount() > 0;
    if (const TGIFGraphicControlExtension *control = frame->ControlExtension) {
        info.Disposal = control->DisposalMethod();
        info.DelayCs = control->FrameDelay();
    }
    return info;
}

void TGifPictureSource::SetDitherToWebPalette(bool on)
{
    TGIFRenderOptions options = gif_.RenderOptions();
    options = on ? TGIFRenderOptions((options | roDither) & ~roAutoDither) : TGIFRenderOptions(options & ~roDither);
    gif_.SetRenderOptions(options);
}

QImage TGifPictureSource::RenderFrame(int index)
{
    TGIFSubImage *frame = gif_.FrameList().FrameAt(index);
    QImage picture = frame->RenderedBitmap().convertToFormat(QImage::Format_ARGB32);
    // Pixels of the transparent colour become see-through (the mask has a
    // set bit for each of them); every other pixel is opaque.
    const QImage &mask = frame->TransparencyMask();
    const bool masked = !mask.isNull() && mask.size() == picture.size();
    for (int y = 0; y < picture.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(picture.scanLine(y));
        const uchar *bits = masked ? mask.constScanLine(y) : nullptr;
        for (int x = 0; x < picture.width(); ++x)
            row[x] = bits && (bits[x >> 3] & (0x80 >> (x & 7))) ? 0 : row[x] | 0xff000000u;
    }
    // The rendered copy is not needed again; the frame keeps its indices only.
    frame->DropRenderedBitmap();
    return picture;
}

TGifPictureSink::TGifPictureSink()
{
    gif_.PaletteReduction = prOctreeSystem;
}

void TGifPictureSink::AppendFrame(const uchar *bgr, int width, int height, qsizetype stride)
{
    const QImage bitmap(bgr, width, height, stride, QImage::Format_BGR888);
    const int index = gif_.AppendFrame(bitmap);
    TGIFSubImage *frame = gif_.FrameList().FrameAt(index);
    // The frame keeps its palette indices only, one byte a pixel.
    frame->DropRenderedBitmap();
    if (index == 0) {
        auto *loop = new TGIFAppExtNSLoop(frame);
        loop->LoopCount = 0; // for ever
        frame->FrameExtensions().AppendItem(loop);
    }
}

int TGifPictureSink::FrameCount() const
{
    return gif_.FrameList().FrameTotal();
}

void TGifPictureSink::SetFrameDelay(int delayCs)
{
    const uint16_t delay = uint16_t(std::clamp(delayCs, 0, 65535));
    for (int i = 0; i < FrameCount(); ++i) {
        TGIFSubImage *frame = gif_.FrameList().FrameAt(i);
        // A frame carries one control block: one the import made keeps its
        // transparency and takes the delay.
        if (frame->ControlExtension) {
            frame->ControlExtension->SetFrameDelay(delay);
            continue;
        }
        auto *control = new TGIFGraphicControlExtension(frame);
        control->SetFrameDelay(delay);
        frame->FrameExtensions().AppendItem(control);
    }
}

void TGifPictureSink::SaveToFile(const QString &path)
{
    gif_.SaveToFile(path);
}
