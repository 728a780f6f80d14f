/*
 * Checks that PrepareClipFrame keeps the colours a one-bit picture shows, whether its two-entry
 * table lists white or black first, at 1 and at 8 bits per sample.
 */
#include "gif/ClipFramePrep.h"

#include <gtest/gtest.h>

namespace {

// The colour the prepared frame shows at (x, y).
QRgb Shown(const TClipFrame &frame, int x, int y)
{
    // Pixels are row-major indices and the palette is packed RGB, three bytes per entry.
    const int index = frame.pixels[size_t(y) * frame.width + x];
    return qRgb(frame.palette[index * 3], frame.palette[index * 3 + 1], frame.palette[index * 3 + 2]);
}

} // namespace

TEST(ClipFramePrep, OneBitFramesKeepTheColoursOfTheirTable)
{
    // Qt's own conversions give 1-bit pictures the table white, black.
    QImage rgb(9, 2, QImage::Format_RGB32);
    rgb.fill(Qt::white);
    for (int x = 0; x < 9; x += 2)
        rgb.setPixel(x, x % 4 == 0 ? 0 : 1, qRgb(0, 0, 0));
    const QImage qtMono = rgb.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    // ownMono has the bits inverted and the table swapped, so it shows the same colours through
    // the opposite indices.
    QImage ownMono = qtMono;
    ownMono.invertPixels();
    ownMono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});

    // Both tables, each at 1 and 8 bits, must give back exactly the colours of the source.
    for (const QImage &mono : {qtMono, ownMono})
        for (int bits : {1, 8}) {
            SCOPED_TRACE(testing::Message() << "table " << std::hex << mono.color(0) << " bits " << std::dec << bits);
            TIOParamsVals params;
            params.BitsPerSample = bits;
            std::atomic<bool> cancel{false};
            const std::optional<TClipFrame> frame = PrepareClipFrame(mono, params, true, cancel);
            ASSERT_TRUE(frame);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 9; ++x)
                    EXPECT_EQ(Shown(*frame, x, y), rgb.pixel(x, y) | 0xFF000000u) << x << "," << y;
        }
}
