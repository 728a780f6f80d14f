#pragma once

#include <QImage>
#include <QList>
#include <QRgb>

#include <cstdint>

// Pixel formats in the numbering the codec's callers use.
enum TPixelFormat : uint8_t { pf1bit = 1, pf4bit = 2, pf8bit = 3, pf24bit = 6 };

// Builds a new 8- or 24-bit image in memory and hands it to the bitmap when it
// is destroyed. An 8-bit image has a 256-entry colour table: the palette's
// colours, then black. 8 bits is Format_Indexed8, 24 bits Format_BGR888 (blue,
// green, red); rows are 32-bit aligned and row 0 is the top.
class TDIBWriter {
public:
    // Raises "Unsupported PixelFormat" for formats other than 8 and 24 bits and
    // "Invalid image dimensions" for a zero width or height. Takes no memory yet.
    TDIBWriter(QImage &bitmap, const QList<QRgb> &palette, int height, int width, TPixelFormat format);
    ~TDIBWriter();
    TDIBWriter(const TDIBWriter &) = delete;
    TDIBWriter &operator=(const TDIBWriter &) = delete;
    // A writable row; the image is made on the first request.
    uint8_t *ScanLine(int row);

private:
    void CreateDib();

    QImage &TargetBitmap;
    TPixelFormat Format;
    QImage image_;
    QList<QRgb> SourcePalette;
    int DibHeight;
    int DibWidth;
};
