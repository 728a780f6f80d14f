#pragma once

#include <QImage>
#include <QList>
#include <QRgb>

#include <cstdint>

// Pixel formats in the numbering the codec's callers use.
enum TPixelFormat : uint8_t { pf1bit = 1, pf4bit = 2, pf8bit = 3, pf24bit = 6 };

// Row access to a bitmap in a chosen pixel format. Bitmaps are QImage: 1 bit
// is Format_Mono (leftmost pixel in bit 0x80), 8 bits Format_Indexed8, 24 bits
// Format_BGR888 (blue, green, red). Rows are 32-bit aligned; row 0 is the top.
class TDIB {
public:
    TDIB(QImage &bitmap, TPixelFormat format) : TargetBitmap(bitmap), Format(format) {}
    virtual ~TDIB() = default;
    TDIB(const TDIB &) = delete;
    TDIB &operator=(const TDIB &) = delete;
    virtual uint8_t *ScanLine(int row) = 0;

protected:
    QImage &TargetBitmap;
    TPixelFormat Format;
};

// Reads the rows of an existing bitmap, which it converts in place to the
// format asked for (and which stays converted). 4 bits has no QImage form and
// raises "Unsupported PixelFormat".
class TDIBReader : public TDIB {
public:
    TDIBReader(QImage &bitmap, TPixelFormat format);
    uint8_t *ScanLine(int row) override;
};

// Builds a new 8- or 24-bit image in memory and hands it to the bitmap when it
// is destroyed. An 8-bit image has a 256-entry colour table: the palette's
// colours, then black.
class TDIBWriter : public TDIB {
public:
    // Raises "Unsupported PixelFormat" for formats other than 8 and 24 bits and
    // "Invalid image dimensions" for a zero width or height. Takes no memory yet.
    TDIBWriter(QImage &bitmap, const QList<QRgb> &palette, int height, int width, TPixelFormat format);
    ~TDIBWriter() override;
    // A writable row; the image is made on the first request.
    uint8_t *ScanLine(int row) override;

private:
    void CreateDib();

    QImage image_;
    QList<QRgb> SourcePalette;
    int DibHeight;
    int DibWidth;
};
