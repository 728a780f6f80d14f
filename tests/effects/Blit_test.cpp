/*
 * Checks StretchBlock and CopyBlock pixel for pixel. Numbered fills a bitmap so that every pixel
 * holds its own column, row and a tag for the bitmap it came from, so a wrongly sampled or wrongly
 * kept pixel shows up in the comparison. ReferenceStretch spells out the stretch sampling rule one
 * target pixel at a time. The CopyBlock tests cover clipping to both bitmaps and to a TRegion, and
 * copies whose source and target are the same bitmap.
 */
#include "effects/Blit.h"

#include <gtest/gtest.h>

namespace {

// Every pixel different: blue is its column, green its row, red a tag per
// bitmap (the fourth byte is left out: QImage comparison ignores it).
QImage Numbered(int w, int h, uint32_t tag)
{
    // RGB32 lets each pixel be written and read as a single 32-bit word through scanLine.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<uint32_t *>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = tag | uint32_t(y << 8) | uint32_t(x);
    }
    return image;
}

// Returns the raw word, fourth byte included, so the values Numbered wrote come back exactly.
uint32_t At(const QImage &image, int x, int y) { return reinterpret_cast<const uint32_t *>(image.constScanLine(y))[x]; }

// The sampling rule, one pixel at a time, for the table below.
QImage ReferenceStretch(QImage dst, int x, int y, int w, int h, const QImage &src, int sx, int sy, int sw, int sh)
{
    // Maps the centre of target pixel i onto the source: (2i + 1) * |sn| / (2|n|). For example,
    // with n = 20 and sn = 30, i = 0 gives 30 / 40 = 0 and i = 1 gives 90 / 40 = 2.
    auto map = [](int64_t i, int64_t n, int64_t sn) { return (2 * i + 1) * std::abs(sn) / (2 * std::abs(n)); };
    for (int64_t j = 0; j < std::abs(h); ++j)
        for (int64_t i = 0; i < std::abs(w); ++i) {
            // A negative extent walks left or up from the given start.
            const int64_t tx = w > 0 ? x + i : x - i;
            const int64_t ty = h > 0 ? y + j : y - j;
            const int64_t fx = sw > 0 ? sx + map(i, w, sw) : sx - map(i, w, sw);
            const int64_t fy = sh > 0 ? sy + map(j, h, sh) : sy - map(j, h, sh);
            // A target outside dst is skipped; a source outside src leaves the target pixel as it
            // was.
            if (tx < 0 || ty < 0 || tx >= dst.width() || ty >= dst.height())
                continue;
            if (fx < 0 || fy < 0 || fx >= src.width() || fy >= src.height())
                continue;
            reinterpret_cast<uint32_t *>(dst.scanLine(int(ty)))[tx] = At(src, int(fx), int(fy));
        }
    return dst;
}

} // namespace

TEST(StretchBlock, FollowsTheSamplingRule)
{
    struct Case {
        int x, y, w, h, sx, sy, sw, sh;
    };
    const Case cases[] = {
        {0, 0, 40, 30, 0, 0, 40, 30},     // 1:1
        {3, 2, 17, 11, 0, 0, 40, 30},     // shrink
        {-30, -20, 100, 70, 5, 4, 9, 7},  // magnify past every edge
        {12, 0, -6, 30, 13, 0, 6, 30},    // mirrored horizontally (unroll)
        {0, 20, 40, -5, 0, 21, 40, 5},    // mirrored vertically
        {39, 29, -40, -30, 0, 0, 40, 30}, // turned half round
        {5, 5, 10, 10, 39, 29, -7, -3},   // negative source extents
        {0, 0, 7, 30, -1, 0, 3, 30},      // source column -1: that target column is kept
        {0, 0, 40, 30, 35, 25, 10, 10},   // source beyond the right and bottom edges
        {2, 3, 1, 1, 0, 0, 40, 30},
    };
    const QImage src = Numbered(40, 30, 0x010000);
    for (const Case &c : cases) {
        // The target is tagged 0x020000, so pixels it kept are told apart from copied ones, which
        // carry 0x010000.
        QImage dst = Numbered(40, 30, 0x020000);
        // dst is passed by value, so the reference works on a copy and dst stays the untouched
        // input for StretchBlock.
        const QImage expected = ReferenceStretch(dst, c.x, c.y, c.w, c.h, src, c.sx, c.sy, c.sw, c.sh);
        StretchBlock(dst, c.x, c.y, c.w, c.h, src, c.sx, c.sy, c.sw, c.sh);
        EXPECT_EQ(dst, expected) << c.x << "," << c.y << " " << c.w << "x" << c.h << " from " << c.sx << ","
                                 << c.sy << " " << c.sw << "x" << c.sh;
    }
}

TEST(StretchBlock, MirroredStripMatchesByHand)
{
    const QImage src = Numbered(8, 1, 0);
    QImage dst = Numbered(8, 1, 0x020000);
    // Target columns 5, 4, 3 take source columns 6, 7 and (outside) 8.
    StretchBlock(dst, 5, 0, -3, 1, src, 6, 0, 3, 1);
    EXPECT_EQ(At(dst, 5, 0), 6u);
    EXPECT_EQ(At(dst, 4, 0), 7u);
    EXPECT_EQ(At(dst, 3, 0), 0x020003u);
    EXPECT_EQ(At(dst, 6, 0), 0x020006u);
}

TEST(StretchBlock, ZeroExtentsDrawNothing)
{
    const QImage src = Numbered(10, 10, 0x010000);
    const QImage before = Numbered(10, 10, 0x020000);
    // Each tuple sets exactly one of the four extents to zero.
    for (auto [w, h, sw, sh] : {std::array{0, 5, 5, 5}, {5, 0, 5, 5}, {5, 5, 0, 5}, {5, 5, 5, 0}}) {
        QImage dst = before;
        StretchBlock(dst, 0, 0, w, h, src, 0, 0, sw, sh);
        EXPECT_EQ(dst, before);
    }
}

TEST(CopyBlock, ClipsToBothBitmapsAndToTheRegion)
{
    const QImage src = Numbered(20, 10, 0x010000);
    QImage dst = Numbered(20, 10, 0x020000);
    // Target column 0 takes source column 2 + 5 = 7. The 20-wide region is clipped to target
    // columns 0..12, and its rows to target rows 3..9, which take source rows 0..6.
    CopyBlock(dst, -5, 3, 20, 20, src, 2, 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool copied = y >= 3 && x < 13; // source columns 7..19
            EXPECT_EQ(At(dst, x, y), copied ? At(src, x + 7, y - 3) : (0x020000u | (y << 8) | x)) << x << "," << y;
        }

    QImage clipped = Numbered(20, 10, 0x020000);
    const TRegion clip = TRegion(TRect{2, 2, 6, 4}).united(TRegion(TRect{10, 0, 12, 10}));
    CopyBlock(clipped, 0, 0, 20, 10, src, 0, 0, &clip);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(At(clipped, x, y) >> 16, clip.contains(x, y) ? 1u : 2u) << x << "," << y;

    QImage untouched = Numbered(20, 10, 0x020000);
    const TRegion empty;
    // An empty region stops both CopyBlock and RevealThrough from changing anything.
    CopyBlock(untouched, 0, 0, 20, 10, src, 0, 0, &empty);
    RevealThrough(untouched, src, empty);
    EXPECT_EQ(untouched, Numbered(20, 10, 0x020000));
}

TEST(CopyBlock, OverlappingMoveReadsTheBitmapAsItWas)
{
    QImage image = Numbered(30, 5, 0);
    // Each target pixel must hold the source value from before the call, even where the target
    // overlaps source pixels that have not yet been read.
    CopyBlock(image, 4, 1, 30, 5, image, 0, 0); // moved right and down onto itself
    for (int y = 1; y < 5; ++y)
        for (int x = 4; x < 30; ++x)
            ASSERT_EQ(At(image, x, y), uint32_t(((y - 1) << 8) | (x - 4))) << x << "," << y;

    QImage squeezed = Numbered(30, 5, 0);
    // Squeezing 30 columns into 20, starting at column 10, reads columns that the same call
    // overwrites; the expected values come from the original pixels via the map rule, for example
    // x = 11 gives 3 * 30 / 40 = 2.
    StretchBlock(squeezed, 10, 0, 20, 5, squeezed, 0, 0, 30, 5);
    for (int x = 10; x < 30; ++x)
        ASSERT_EQ(At(squeezed, x, 0), uint32_t((2 * (x - 10) + 1) * 30 / 40)) << x;
}
