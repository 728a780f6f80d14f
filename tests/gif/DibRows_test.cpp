/*
 * Tests TDIBWriter, which fills a target QImage through raw scan lines. The image is only produced
 * when the writer leaves scope, so each check follows a closed block. The tests cover the errors
 * thrown for unsupported formats, zero sizes and a row index past the end. They also check that an
 * 8-bit palette is padded to 256 black entries, that 24-bit rows are stored blue, green, red, and
 * that a writer whose rows were never asked for leaves the target untouched.
 */
#include "gif/DibRows.h"

#include "support/ErrorOf.h"

#include <gtest/gtest.h>

TEST(DibRows, WriterRefusesOtherFormatsAndEmptySizes)
{
    QImage bitmap;
    EXPECT_EQ(ErrorOf([&] { TDIBWriter(bitmap, {}, 4, 4, pf4bit); }), "Unsupported PixelFormat");
    EXPECT_EQ(ErrorOf([&] { TDIBWriter(bitmap, {}, 0, 4, pf8bit); }), "Invalid image dimensions");
    EXPECT_EQ(ErrorOf([&] { TDIBWriter(bitmap, {}, 4, 0, pf24bit); }), "Invalid image dimensions");
    // Rows run from 0 to height minus 1, so with a height of 4, row 4 is out of range.
    EXPECT_EQ(ErrorOf([&] { TDIBWriter(bitmap, {}, 4, 4, pf8bit).ScanLine(4); }), "Scan line index out of range");
}

TEST(DibRows, EightBitWriterPadsThePaletteWithBlack)
{
    QImage bitmap;
    {
        QList<QRgb> palette;
        for (int i = 0; i < 216; ++i)
            palette << qRgb(i, 255 - i, 7);
        TDIBWriter writer(bitmap, palette, 2, 3, pf8bit);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                writer.ScanLine(y)[x] = uint8_t(y * 3 + x);
    }
    ASSERT_EQ(bitmap.format(), QImage::Format_Indexed8);
    // Three one-byte pixels are padded to a four-byte line.
    EXPECT_EQ(bitmap.bytesPerLine(), 4);
    ASSERT_EQ(bitmap.colorCount(), 256);
    // Entry 215 was set to (215, 255 - 215, 7), the last given colour; entry 216 onward is the
    // black padding.
    EXPECT_EQ(bitmap.color(215), qRgb(215, 40, 7));
    EXPECT_EQ(bitmap.color(216), qRgb(0, 0, 0));
    // Pixel (2, 1) was written as y * 3 + x = 5.
    EXPECT_EQ(bitmap.pixelIndex(2, 1), 5);
}

TEST(DibRows, TwentyFourBitRowsAndUntouchedTarget)
{
    QImage bitmap(5, 5, QImage::Format_RGB32);
    bitmap.fill(Qt::red);
    { TDIBWriter writer(bitmap, {}, 1, 3, pf24bit); } // no rows asked: bitmap stays
    EXPECT_EQ(bitmap.width(), 5);
    {
        TDIBWriter writer(bitmap, {}, 1, 3, pf24bit);
        uint8_t *row = writer.ScanLine(0);
        row[0] = 10; row[1] = 20; row[2] = 30; // blue, green, red
    }
    // A row of three pixels occupies 12 bytes in the finished image.
    EXPECT_EQ(bitmap.bytesPerLine(), 12);
    EXPECT_EQ(bitmap.pixel(0, 0), qRgb(30, 20, 10));
}
