// Frames read cut to the logical screen: only the part inside it is kept,
// equal to that part of what giflib decodes, and a frame wholly off the
// screen stays a frame of one pixel where it lies.

#include "GifFixtures.h"
#include "GiflibOracle.h"

#include "gif/GifPicture.h"
#include "support/ErrorOf.h"

#include <gtest/gtest.h>

namespace {

// Builds a one-frame input for giflib at the given place. The pixels come from OraclePattern with
// left + top as its last argument, so frames at different offsets differ.
OracleFrame Frame(int left, int top, int width, int height, bool interlaced = false, int delay = -1)
{
    OracleFrame frame;
    frame.left = left;
    frame.top = top;
    frame.width = width;
    frame.height = height;
    frame.interlaced = interlaced;
    frame.delay = delay;
    frame.pixels = OraclePattern(width, height, left + top);
    return frame;
}

// The top-left width × height pixels of a frame's rows.
QByteArray TopLeft(const OracleFrame &frame, int width, int height)
{
    // Offsets in these cases are never negative, so cutting keeps the frame's top-left part. Row y
    // of the result is the first `width` bytes of frame row y. For example, a 120-wide frame cut
    // to 35 takes bytes y·120 to y·120+34.
    QByteArray out;
    for (int y = 0; y < height; ++y)
        out += frame.pixels.mid(qsizetype(y) * frame.width, width);
    return out;
}

} // namespace

TEST(GifCutToScreen, FramesKeepWhatLiesOnTheScreenAsGiflibDecodesIt)
{
    // The kept width is the screen width minus left, capped at the frame width. For example, 40 −
    // 5 = 35 of 120, and 30 − 4 = 26 of 90 rows. A frame wholly off the screen keeps one column or
    // row where it lies. A screen width of 0 cuts no columns.
    const struct {
        const char *name;
        QSize screen;
        OracleFrame frame;
        QRect kept;
    } cases[] = {
        {"inside", {40, 30}, Frame(2, 3, 10, 8), {2, 3, 10, 8}},
        {"filling the screen", {40, 30}, Frame(0, 0, 40, 30), {0, 0, 40, 30}},
        {"past the right and bottom", {40, 30}, Frame(0, 0, 300, 200), {0, 0, 40, 30}},
        {"interlaced past both", {40, 30}, Frame(5, 4, 120, 90, true), {5, 4, 35, 26}},
        {"interlaced, one row kept", {40, 30}, Frame(0, 29, 50, 40, true), {0, 29, 40, 1}},
        {"past the right only", {40, 30}, Frame(30, 0, 25, 30), {30, 0, 10, 30}},
        {"wholly right of the screen", {40, 30}, Frame(50, 0, 10, 10), {50, 0, 1, 10}},
        {"wholly below the screen", {40, 30}, Frame(0, 31, 10, 10, true), {0, 31, 10, 1}},
        {"a screen without width cuts no column", {0, 30}, Frame(0, 0, 70, 50), {0, 0, 70, 30}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // giflib both writes the file and must decode it back to the same pixels, so the file is
        // confirmed before the program's reader is judged on it.
        const QByteArray bytes = GiflibEncode(c.screen.width(), c.screen.height(), {c.frame});
        ASSERT_FALSE(bytes.isEmpty());
        const OracleGif oracle = GiflibDecode(bytes);
        ASSERT_TRUE(oracle.ok);
        ASSERT_EQ(oracle.frames[0].pixels, c.frame.pixels);

        // Without cutting, the frame keeps its declared area and every pixel.
        TGIFPicture whole;
        whole.LoadFromBytes(bytes);
        ASSERT_EQ(whole.FrameList().FrameTotal(), 1);
        EXPECT_EQ(whole.FrameList().FrameAt(0)->FrameArea(),
                  QRect(c.frame.left, c.frame.top, c.frame.width, c.frame.height));
        EXPECT_EQ(FramePixels(whole.FrameList().FrameAt(0)), c.frame.pixels);

        TGIFPicture cut;
        // The flag is set before loading, since cutting happens while the file is read.
        cut.CutFramesToScreen = true;
        cut.LoadFromBytes(bytes);
        ASSERT_EQ(cut.FrameList().FrameTotal(), 1);
        TGIFSubImage *frame = cut.FrameList().FrameAt(0);
        EXPECT_EQ(frame->FrameArea(), c.kept);
        // Only the kept pixels are stored, so the data size equals the kept area.
        EXPECT_EQ(frame->PixelDataSize(), qint64(c.kept.width()) * c.kept.height());
        EXPECT_EQ(FramePixels(frame), TopLeft(c.frame, c.kept.width(), c.kept.height()));
        EXPECT_EQ(frame->RenderedBitmap().size(), c.kept.size());
    }
}

TEST(GifCutToScreen, FramesFarLargerThanTheScreenKeepOnlyItsPixels)
{
    // 13 frames of 10240 × 7680 on a 40 × 30 screen in 319 bytes, and a
    // frame over the pixel budget when read whole.
    const auto frames = [](int count, int width, int height, bool interlaced) {
        // Each frame's data has minimum code size 2 and three 3-bit codes: clear, index 1, end. So
        // one pixel is set, and the rest of the huge frame has no codes at all.
        QByteArray gif = GifStart(40, 30, 2);
        for (int i = 0; i < count; ++i)
            gif += GraphicControl(10) + ImageDescriptor(0, 0, width, height, interlaced) + char(2) +
                   SubBlocks(PackCodes({{4, 3}, {1, 3}, {5, 3}}));
        return gif + ';';
    };
    const struct {
        const char *name;
        QByteArray bytes;
        int count;
    } cases[] = {
        {"13 frames of 10240 x 7680", frames(13, 10240, 7680, false), 13},
        {"interlaced", frames(13, 10240, 7680, true), 13},
        {"65535 x 65535", frames(2, 65535, 65535, false), 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TGIFPicture picture;
        picture.CutFramesToScreen = true;
        // A whole 10240 × 7680 or 65535 × 65535 frame would be over the pixel budget; cut to the
        // screen, each load must finish with no error.
        EXPECT_EQ(ErrorOf([&] { picture.LoadFromBytes(c.bytes); }), "(no error)");
        ASSERT_EQ(picture.FrameList().FrameTotal(), c.count);
        // Only on-screen pixels count: for 13 frames, 13 × 40 × 30 = 15600.
        EXPECT_EQ(picture.FrameList().PixelTotal(), c.count * 40 * 30);
        for (int i = 0; i < c.count; ++i) {
            TGIFSubImage *frame = picture.FrameList().FrameAt(i);
            EXPECT_EQ(frame->FrameArea(), QRect(0, 0, 40, 30)) << i;
            // The single coded pixel is index 1; the next pixel, with no code, reads as 0.
            EXPECT_EQ(frame->PixelAt(0, 0), 1) << i;
            EXPECT_EQ(frame->PixelAt(1, 0), 0) << i;
            ASSERT_NE(frame->ControlExtension, nullptr);
            EXPECT_EQ(frame->ControlExtension->FrameDelay(), 10) << i;
        }
    }
    // Header and screen 13 bytes, plus a 2-entry table of 6, make 19. Each frame is 8 bytes of
    // control, 10 of descriptor, 1 code size byte and 4 bytes of sub-blocks, 23 in all, so 19 + 13
    // × 23 + 1 trailer byte = 319.
    EXPECT_EQ(frames(13, 10240, 7680, false).size(), 319);
}
