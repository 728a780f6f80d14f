/*
 * Writes an 8- or 24-bit image row by row and hands it to a caller's QImage. The constructor only
 * validates, the image is allocated on the first ScanLine call, and the destructor moves it into
 * the target.
 */
#include "gif/DibRows.h"

#include "gif/GifException.h"

#include <utility>

namespace {

QImage::Format QtFormat(TPixelFormat format)
{
    switch (format) {
    case pf1bit: return QImage::Format_Mono;
    case pf8bit: return QImage::Format_Indexed8;
    case pf24bit: return QImage::Format_BGR888;
    // pf1bit maps to Format_Mono here, but the constructor already rejects it.
    default: RaiseGifError(GifMsg::UnsupportedPixelFormat);
    }
}

} // namespace

TDIBWriter::TDIBWriter(QImage &bitmap, const QList<QRgb> &palette, int height, int width, TPixelFormat format)
    : TargetBitmap(bitmap), Format(format), SourcePalette(palette), DibHeight(height), DibWidth(width)
{
    if (format != pf8bit && format != pf24bit)
        RaiseGifError(GifMsg::UnsupportedPixelFormat);
    if (width <= 0 || height <= 0)
        RaiseGifError(GifMsg::InvalidDimensions);
}

TDIBWriter::~TDIBWriter()
{
    // If no row was ever requested, the target bitmap keeps its old contents.
    if (!image_.isNull())
        TargetBitmap = std::move(image_);
}

void TDIBWriter::CreateDib()
{
    image_ = QImage(DibWidth, DibHeight, QtFormat(Format));
    if (image_.isNull())
        RaiseGifError(GifMsg::DibAllocationFailed);
    if (Format == pf8bit) {
        QList<QRgb> table(256, qRgb(0, 0, 0));
        for (qsizetype i = 0; i < SourcePalette.size() && i < 256; ++i)
            table[i] = SourcePalette[i] | 0xFF000000u;
        image_.setColorTable(table);
    }
}

uint8_t *TDIBWriter::ScanLine(int row)
{
    if (image_.isNull())
        CreateDib();
    if (row < 0 || row >= DibHeight)
        RaiseGifError(GifMsg::ScanLineOutOfRange);
    return image_.scanLine(row);
}
