/*
 * Tests TImgQuantizer, which picks a palette-building method (Way) for a 24-bit frame and a colour
 * count, fills the caller's palette and then maps colours through IndexOf or whole rows through
 * MapRow. Frame builds a test image from a per-pixel colour function and MapFrame maps it row by
 * row, so each test can compare indices with the colours it put in. The cases cover grey frames,
 * the switch from exact colour lists to NeuQuant or BoxSplit, NeuQuant's sample factor and step,
 * fixed palettes and agreement between MapRow and IndexOf.
 */
#include "gif/ClipQuantizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// A 24-bit frame whose pixel i takes colour(i).
template <typename F>
QImage Frame(int width, int height, F colour)
{
    QImage image(width, height, QImage::Format_BGR888);
    for (int y = 0; y < height; ++y) {
        uint8_t *p = image.scanLine(y);
        for (int x = 0; x < width; ++x, p += 3) {
            // colour receives the pixel's row-major index, y * width + x, so a 10-wide frame
            // passes 23 for the pixel at x = 3, y = 2.
            const TBgrTriple c = colour(y * width + x);
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
        }
    }
    return image;
}

// The first component, i * 7 modulo 256, differs for every i from 0 to 255 because 7 is odd; i =
// 256 wraps back to that of 0, but i / 3 (85 against 0) keeps them apart, so all 257 colours the
// cases use are distinct.
TBgrTriple Distinct(int i) { return TBgrTriple{uint8_t(i * 7), uint8_t(i * 13 + 1), uint8_t(i / 3)}; }

std::vector<uint8_t> MapFrame(const TImgQuantizer &quantizer, const QImage &frame)
{
    // One index per pixel, with row y starting at y * width; size_t keeps that product out of int
    // arithmetic.
    std::vector<uint8_t> indices(size_t(frame.width()) * frame.height());
    for (int y = 0; y < frame.height(); ++y)
        quantizer.MapRow(frame.constScanLine(y), frame.width(), indices.data() + size_t(y) * frame.width());
    return indices;
}

} // namespace

TEST(ClipQuantizer, GreyFramesGetTheRampWhateverTheirLevels)
{
    const QImage grey = Frame(10, 10, [](int i) {
        // Only grey levels 0, 100 and 200 occur, yet the whole 256-entry ramp is expected below,
        // so the choice depends on greyness and not on how few levels there are.
        const auto v = uint8_t(i % 3 * 100); // three levels only
        return TBgrTriple{v, v, v};
    });
    std::vector<TBgrTriple> palette(256);
    TImgQuantizer full(grey, palette.data(), 256);
    EXPECT_EQ(full.way(), TImgQuantizer::Way::GreyRamp);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(palette[i], (TBgrTriple{uint8_t(i), uint8_t(i), uint8_t(i)})) << i;
    // In the full ramp, entry i is grey level i, so grey 200 maps to index 200.
    EXPECT_EQ(full.IndexOf({200, 200, 200}), 200);

    // 255 colours (a frame with transparency): entry i is the whole part of 256 / 255 * i.
    TImgQuantizer reserved(grey, palette.data(), 255);
    EXPECT_EQ(palette[254], (TBgrTriple{254, 254, 254}));
    EXPECT_EQ(palette[128], (TBgrTriple{128, 128, 128}));
    EXPECT_EQ(palette[127], (TBgrTriple{127, 127, 127}));
    // White lies past the last entry, grey 254, so it takes index 254.
    EXPECT_EQ(reserved.IndexOf({255, 255, 255}), 254);
    EXPECT_EQ(reserved.IndexOf({100, 100, 100}), 99);
}

TEST(ClipQuantizer, OneColourMoreThanThePaletteHoldsSwitchesMethod)
{
    struct Case {
        int colorCount, distinct;
        TImgQuantizer::Way way;
    } const cases[] = {
        {256, 256, TImgQuantizer::Way::ExactColors},
        {256, 257, TImgQuantizer::Way::NeuQuant},
        {128, 129, TImgQuantizer::Way::NeuQuant},
        {16, 16, TImgQuantizer::Way::ExactColors},
        {16, 17, TImgQuantizer::Way::BoxSplit},
        {127, 128, TImgQuantizer::Way::BoxSplit},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.colorCount << " colours for " << c.distinct);
        // Each colour twice, and not in index order, so first appearance counts.
        const QImage frame = Frame(c.distinct, 2, [&](int i) { return Distinct(c.distinct - 1 - i % c.distinct); });
        std::vector<TBgrTriple> palette(256);
        TImgQuantizer quantizer(frame, palette.data(), c.colorCount);
        // Exactly colorCount colours gives an exact list; one more falls back to NeuQuant when
        // colorCount is 128 or 256 and to BoxSplit when it is 16 or 127.
        EXPECT_EQ(quantizer.way(), c.way);
        if (c.way == TImgQuantizer::Way::ExactColors) {
            // Palette order follows first appearance, so entry i holds Distinct(distinct - 1 - i)
            // and Distinct(0), met last in the row, gets index distinct - 1.
            for (int i = 0; i < c.distinct; ++i)
                EXPECT_EQ(palette[i], Distinct(c.distinct - 1 - i)) << i;
            EXPECT_EQ(quantizer.IndexOf(Distinct(0)), c.distinct - 1);
            // A colour absent from an exact list yields -1 rather than a nearest entry.
            EXPECT_EQ(quantizer.IndexOf({1, 2, 3}), -1);
        }
    }
}

TEST(ClipQuantizer, SampleFactorFollowsThePixelCount)
{
    struct Case {
        qint64 pixels;
        int quality, factor;
    } const cases[] = {
        {1999, -1, 1},       {2000, -1, 2},        {320 * 240, -1, 9}, {640 * 480, -1, 29},
        {1000000, -1, 30},   {1920 * 1080, -1, 30}, {1, -1, 1},        {100, 100, 1},
        {100, 0, 30},        {100, 50, 15},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NeuQuantSampleFactor(c.pixels, c.quality), c.factor) << c.pixels << " q" << c.quality;
}

TEST(ClipQuantizer, SampleStepAvoidsPixelCountsItDivides)
{
    // 921600 is not a multiple of 499, so 499 is kept; each following count is a multiple of every
    // earlier answer, which pushes the step on to 491, 487 and finally 503.
    EXPECT_EQ(NeuQuantStep(1280 * 720), 499);
    EXPECT_EQ(NeuQuantStep(499 * 2), 491);
    EXPECT_EQ(NeuQuantStep(499 * 491), 487);
    EXPECT_EQ(NeuQuantStep(499 * 491 * 487), 503);
}

TEST(ClipQuantizer, NeuQuantPaletteOfAFixedFrame)
{
    // A 40 x 30 frame of smooth gradients (1200 pixels: every pixel is sampled).
    const QImage frame = Frame(40, 30, [](int i) {
        const int x = i % 40, y = i / 40;
        // 1200 pixels is below 2000, so the sample factor is 1 and the palette depends only on the
        // frame.
        return TBgrTriple{uint8_t(x * 6), uint8_t(y * 8), uint8_t((x + y) * 3)};
    });
    std::vector<TBgrTriple> palette(256);
    TImgQuantizer quantizer(frame, palette.data(), 256);
    ASSERT_EQ(quantizer.way(), TImgQuantizer::Way::NeuQuant);
    // Reviewed once: the neurons form a chain through the frame's colours,
    // each on the plane red = blue / 2 + green * 3 / 8 that the frame spans.
    const std::pair<int, TBgrTriple> expected[] = {
        {0, {134, 70, 93}},   {1, {133, 72, 94}},   {2, {130, 71, 92}},   {3, {125, 71, 89}},
        {4, {118, 70, 85}},   {5, {111, 71, 82}},   {6, {104, 71, 79}},   {7, {98, 74, 77}},
        {36, {83, 218, 124}}, {84, {11, 77, 34}},   {128, {146, 28, 84}}, {200, {169, 212, 164}},
        {250, {227, 144, 167}}, {251, {226, 149, 169}}, {254, {225, 168, 175}}, {255, {227, 170, 177}},
    };
    for (const auto &[index, colour] : expected)
        EXPECT_EQ(palette[index], colour) << index;
    // A colour of the frame maps to a neuron near it.
    const TBgrTriple sample{60, 80, 60}; // x = 10, y = 10
    const TBgrTriple &mapped = palette[quantizer.IndexOf(sample)];
    // The sum of the three absolute component differences stays within 12.
    EXPECT_LE(std::abs(mapped.b - sample.b) + std::abs(mapped.g - sample.g) + std::abs(mapped.r - sample.r), 12);
}

TEST(ClipQuantizer, BoxSplitStopsWhenNoBoxCanBeSplit)
{
    // Five cells of the 5-bit cube (many colours inside them, so no exact list).
    const uint8_t centres[5][3] = {{10, 10, 10}, {200, 10, 10}, {10, 200, 10}, {10, 10, 200}, {120, 120, 120}};
    const QImage frame = Frame(100, 10, [&](int i) {
        const uint8_t *c = centres[i % 5];
        // The first component varies by 0 to 5 and the second by 0 to 2, so each centre yields six
        // colours and 30 in all: more than 16, so no exact list, but every variant stays inside
        // its centre's 5-bit cell (10 to 15 lies in 8 to 15).
        const int wobble = (i / 5) % 6;
        return TBgrTriple{uint8_t(c[0] + wobble), uint8_t(c[1] + (wobble >> 1)), c[2]};
    });
    std::vector<TBgrTriple> palette(256, TBgrTriple{1, 2, 3});
    TImgQuantizer quantizer(frame, palette.data(), 16);
    ASSERT_EQ(quantizer.way(), TImgQuantizer::Way::BoxSplit);
    // Only five cells are occupied, so five boxes remain and entries 5 to 15 keep the {1, 2, 3}
    // filler.
    for (int i = 5; i < 16; ++i)
        EXPECT_EQ(palette[i], (TBgrTriple{1, 2, 3})) << i; // left unfilled
    const auto indices = MapFrame(quantizer, frame);
    for (size_t i = 0; i < indices.size(); ++i) {
        const TBgrTriple &got = palette[indices[i]];
        const uint8_t *c = centres[i % 5];
        ASSERT_LE(std::abs(got.b - c[0]), 8) << i;
        ASSERT_LE(std::abs(got.g - c[1]), 8) << i;
        ASSERT_LE(std::abs(got.r - c[2]), 8) << i;
    }
}

TEST(ClipQuantizer, ClusteredFramesMapCloseToTheirColours)
{
    // Twelve clusters of noisy colours, far more colours than the palette holds.
    std::mt19937 random(5);
    std::vector<TBgrTriple> centres;
    for (int k = 0; k < 12; ++k)
        centres.push_back({uint8_t(20 + random() % 200), uint8_t(20 + random() % 200), uint8_t(20 + random() % 200)});
    std::vector<TBgrTriple> pixels(320 * 240);
    for (auto &p : pixels) {
        const TBgrTriple &c = centres[random() % centres.size()];
        p = {uint8_t(c.b + int(random() % 9) - 4), uint8_t(c.g + int(random() % 9) - 4),
             uint8_t(c.r + int(random() % 9) - 4)};
    }
    const QImage frame = Frame(320, 240, [&](int i) { return pixels[i]; });
    // 256 and 255 colours go through NeuQuant and 64 and 16 through BoxSplit, by the thresholds
    // tested above.
    for (int colorCount : {256, 255, 64, 16}) {
        SCOPED_TRACE(colorCount);
        std::vector<TBgrTriple> palette(256);
        TImgQuantizer quantizer(frame, palette.data(), colorCount);
        const auto indices = MapFrame(quantizer, frame);
        double total = 0;
        int worst = 0;
        for (size_t i = 0; i < pixels.size(); ++i) {
            ASSERT_LT(indices[i], colorCount);
            const TBgrTriple &got = palette[indices[i]];
            const int error = std::abs(got.b - pixels[i].b) + std::abs(got.g - pixels[i].g) + std::abs(got.r - pixels[i].r);
            total += error;
            worst = std::max(worst, error);
        }
        // The mean per-pixel error bound is 6 with at least 128 colours and 12 below that.
        EXPECT_LT(total / pixels.size(), colorCount >= 128 ? 6.0 : 12.0);
        EXPECT_LT(worst, 40);
    }
}

TEST(ClipQuantizer, RowMappingGivesTheSearchsAnswerForEveryColour)
{
    // Rows are mapped by a faster route than IndexOf's walk; both must agree
    // on every colour, ties included.
    std::mt19937 random(11);
    const QImage frames[] = {
        Frame(64, 48, [](int i) { return TBgrTriple{uint8_t(i % 64 * 4), uint8_t(i / 64 * 5), uint8_t(i * 7)}; }),
        Frame(50, 50, [&](int) { return TBgrTriple{uint8_t(random() % 4 * 60), uint8_t(random()), uint8_t(random() % 3 * 100)}; }),
        Frame(30, 30, [](int i) { return TBgrTriple{uint8_t(i), uint8_t(i / 3), uint8_t(255 - i % 200)}; }),
    };
    for (const QImage &frame : frames) {
        for (int colorCount : {256, 255, 128}) {
            SCOPED_TRACE(colorCount);
            std::vector<TBgrTriple> palette(256);
            TImgQuantizer quantizer(frame, palette.data(), colorCount);
            ASSERT_EQ(quantizer.way(), TImgQuantizer::Way::NeuQuant);
            // Each of the 64 passes maps 4096 random colours as a single row.
            std::vector<uint8_t> row(3 * 4096);
            std::vector<uint8_t> indices(4096);
            for (int pass = 0; pass < 64; ++pass) {
                for (auto &byte : row)
                    byte = uint8_t(random());
                quantizer.MapRow(row.data(), 4096, indices.data());
                for (int x = 0; x < 4096; ++x)
                    ASSERT_EQ(indices[x], quantizer.IndexOf({row[x * 3], row[x * 3 + 1], row[x * 3 + 2]}))
                        << int(row[x * 3]) << "," << int(row[x * 3 + 1]) << "," << int(row[x * 3 + 2]);
            }
            // Palette colours with only green moved: the distances are green
            // distances, so neurons far along the green order tie often.
            std::vector<uint8_t> near;
            // For each palette entry, 49 colours with green shifted by -24 to +24, clamped to 0 to
            // 255; with 256 entries that is 12544 colours.
            for (int i = 0; i < colorCount; ++i)
                for (int dg = -24; dg <= 24; ++dg)
                    near.insert(near.end(), {palette[size_t(i)].b, uint8_t(std::clamp(palette[size_t(i)].g + dg, 0, 255)),
                                             palette[size_t(i)].r});
            const int count = int(near.size() / 3);
            std::vector<uint8_t> nearIndices(size_t(count), 0);
            quantizer.MapRow(near.data(), count, nearIndices.data());
            for (int x = 0; x < count; ++x)
                ASSERT_EQ(nearIndices[size_t(x)], quantizer.IndexOf({near[x * 3], near[x * 3 + 1], near[x * 3 + 2]}))
                    << int(near[x * 3]) << "," << int(near[x * 3 + 1]) << "," << int(near[x * 3 + 2]);
        }
    }
}
