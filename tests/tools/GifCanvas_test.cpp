#include "tools/GifCanvas.h"

#include <gtest/gtest.h>

namespace {

// A frame picture of one colour; '.' in `holes` rows marks transparent pixels.
QImage picture(int w, int h, QRgb color, const char *holes = nullptr)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(color | 0xff000000u);
    if (holes)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (holes[y * w + x] == '.')
                    image.setPixel(x, y, 0);
    return image;
}

TGifFrameInfo at(int x, int y, int w, int h, int disposal = 0)
{
    TGifFrameInfo info;
    info.Bounds = QRect(x, y, w, h);
    info.Disposal = disposal;
    return info;
}

// The canvas as one letter a pixel: r, g, b, k (black), ? else.
std::string letters(const QImage &canvas)
{
    std::string text;
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            const QRgb c = canvas.pixel(x, y);
            text += c == qRgb(255, 0, 0) ? 'r' : c == qRgb(0, 255, 0) ? 'g' : c == qRgb(0, 0, 255) ? 'b'
                                                                         : c == qRgb(0, 0, 0) ? 'k' : '?';
        }
        text += '|';
    }
    return text;
}

const QRgb Red = qRgb(255, 0, 0), Green = qRgb(0, 255, 0), Blue = qRgb(0, 0, 255);

} // namespace

TEST(GifCanvas, FramesAreComposedAtTheirOffsetsThroughTheirTransparency)
{
    TGifCanvas canvas(QSize(4, 3));
    EXPECT_EQ(letters(canvas.Canvas()), "kkkk|kkkk|kkkk|");
    EXPECT_EQ(letters(canvas.Draw(at(0, 0, 4, 3), picture(4, 3, Red))), "rrrr|rrrr|rrrr|");
    // A 2 × 2 frame at (1, 1) with its top-left pixel transparent.
    EXPECT_EQ(letters(canvas.Draw(at(1, 1, 2, 2), picture(2, 2, Green, ".xxx"))), "rrrr|rrgr|rggr|");
    EXPECT_EQ(canvas.Canvas().format(), QImage::Format_BGR888);
}

TEST(GifCanvas, DisposalMethodsActBeforeTheNextFrame)
{
    struct Case {
        int disposal;
        const char *afterNext; // the canvas once the next (1 × 1 blue at 3, 2) frame is drawn
    };
    const Case cases[] = {
        {0, "rrrr|rggr|rggb|"},
        {1, "rrrr|rggr|rggb|"},
        {2, "rrrr|rkkr|rkkb|"}, // the frame's area goes back to the background
        {3, "rrrr|rrrr|rrrb|"}, // the picture before the frame comes back
    };
    for (const Case &c : cases) {
        TGifCanvas canvas(QSize(4, 3));
        canvas.Draw(at(0, 0, 4, 3), picture(4, 3, Red));
        EXPECT_EQ(letters(canvas.Draw(at(1, 1, 2, 2, c.disposal), picture(2, 2, Green))), "rrrr|rggr|rggr|");
        EXPECT_EQ(letters(canvas.Draw(at(3, 2, 1, 1), picture(1, 1, Blue))), c.afterNext) << c.disposal;
    }
}

TEST(GifCanvas, FramesReachingPastTheScreenAreCutOff)
{
    TGifCanvas canvas(QSize(4, 3));
    EXPECT_EQ(letters(canvas.Draw(at(2, 1, 5, 5, 2), picture(5, 5, Green))), "kkkk|kkgg|kkgg|");
    // Disposal clears only what was drawn.
    EXPECT_EQ(letters(canvas.Draw(at(-1, -1, 2, 2), picture(2, 2, Blue))), "bkkk|kkkk|kkkk|");
    // Wholly outside: nothing changes.
    EXPECT_EQ(letters(canvas.Draw(at(10, 10, 2, 2, 3), picture(2, 2, Red))), "bkkk|kkkk|kkkk|");
    EXPECT_EQ(letters(canvas.Draw(at(0, 0, 1, 1), picture(1, 1, Green))), "gkkk|kkkk|kkkk|");
}
