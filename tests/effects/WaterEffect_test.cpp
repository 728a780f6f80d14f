#include "common/Random.h"
#include "effects/WaterEffect.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// A plain reading of the wave step, cell by cell with clamped neighbours.
struct ReferenceField {
    int w, h, f;
    std::vector<std::vector<int>> cur, prev;

    ReferenceField(int width, int height, int attenuation)
        : w(width), h(height), f((100 - attenuation) * 256 / 100),
          cur(size_t(height), std::vector<int>(size_t(width))), prev(cur)
    {
    }
    int c(int x, int y) const
    {
        return cur[size_t(std::clamp(y, 0, h - 1))][size_t(std::clamp(x, 0, w - 1))];
    }
    void drop(int x, int y, int radius, int height)
    {
        for (int yy = 0; yy < h; ++yy)
            for (int xx = 0; xx < w; ++xx)
                if ((xx - x) * (xx - x) + (yy - y) * (yy - y) <= radius * radius)
                    cur[size_t(yy)][size_t(xx)] += height;
    }
    void step()
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int s = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (dx || dy)
                            s += c(x + dx, y + dy);
                s /= 4;
                prev[size_t(y)][size_t(x)] = (s - prev[size_t(y)][size_t(x)]) * f / 256;
            }
        std::swap(cur, prev);
    }
};

QImage Gradient(int w, int h)
{
    QImage image(w, h, QImage::Format_BGR888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 7 % 256, y * 11 % 256, (x * 3 + y * 5) % 256));
    return image;
}

QByteArray FieldHash(const TWaterEffect &water)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    for (int y = 0; y < water.Height(); ++y)
        for (int x = 0; x < water.Width(); ++x) {
            const int32_t v = water.HeightAt(x, y);
            hash.addData(QByteArrayView(reinterpret_cast<const char *>(&v), sizeof v));
        }
    return hash.result().toHex();
}

} // namespace

TEST(WaterEffect, TheFirstStepAfterOneDropLiftsTheDiscInside)
{
    TWaterEffect water;
    water.SetBufferSize(40, 40);
    water.SetAttenuation(1);
    water.AddDrop(20, 20, 6, 100);
    water.AdvanceWaves();
    EXPECT_EQ(water.HeightAt(20, 20), 197); // 2 × 100 × 253 / 256
    EXPECT_EQ(water.HeightAt(0, 0), 0);
    // Just outside the disc: (27, 20) has one neighbour inside it, (26, 20).
    EXPECT_EQ(water.HeightAt(27, 20), 100 / 4 * 253 / 256);
    // On the rim, (26, 20) has three neighbours in the disc: (25, 19..21).
    EXPECT_EQ(water.HeightAt(26, 20), 300 / 4 * 253 / 256);
}

TEST(WaterEffect, HeightFieldAfterStepsMatchesAPlainStepAndItsGoldenHash)
{
    SetRandSeed(20261212);
    const int w = 37, h = 23; // odd sizes
    TWaterEffect water;
    water.SetBufferSize(w, h);
    water.SetAttenuation(1);
    ReferenceField reference(w, h, 1);
    const struct {
        int x, y, radius, height;
    } drops[] = {{5, 6, 4, 300}, {0, 22, 7, 150}, {36, 0, 3, 599}, {30, 15, 20, 100}};
    for (const auto &d : drops) {
        water.AddDrop(d.x, d.y, d.radius, d.height);
        reference.drop(d.x, d.y, d.radius, d.height);
    }
    // A random centre keeps the disc inside.
    const uint32_t seed = RandSeed();
    water.AddDrop(-1, -1, 5, 250);
    LocalRandom draw(seed);
    const int rx = 5 + 1 + draw.next(32767) % (w - 11);
    const int ry = 5 + 1 + draw.next(32767) % (h - 11);
    reference.drop(rx, ry, 5, 250);

    for (int step = 0; step < 9; ++step) {
        water.AdvanceWaves();
        reference.step();
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(water.HeightAt(x, y), reference.cur[size_t(y)][size_t(x)]) << x << "," << y;
    EXPECT_EQ(FieldHash(water), QByteArray("05ad3aab98b6e503c478ba40e18406eb"));
}

TEST(WaterEffect, RefractionShiftsAndShadesByTheSlope)
{
    TWaterEffect water;
    water.SetBufferSize(9, 9);
    water.AddDrop(4, 4, 0, 3); // one raised cell
    QImage source = Gradient(9, 9);
    QImage target;
    water.RefractImage(source, target);
    ASSERT_EQ(target.size(), source.size());
    // Left of the peak the surface rises to the right: dx = 0 - 3, sampled
    // three cells left and brightened by 3.
    const QRgb sample = source.pixel(0, 4);
    EXPECT_EQ(target.pixel(3, 4), qRgb(qRed(sample) + 3, qGreen(sample) + 3, qBlue(sample) + 3));
    // Right of it the surface falls: dx = 3, sampled three right (8, 4), darkened.
    const QRgb right = source.pixel(8, 4);
    EXPECT_EQ(target.pixel(5, 4), qRgb(std::max(qRed(right) - 3, 0), std::max(qGreen(right) - 3, 0),
                                       std::max(qBlue(right) - 3, 0)));
    // Flat cells keep their copy.
    EXPECT_EQ(target.pixel(0, 0), source.pixel(0, 0));
}

TEST(WaterEffect, EdgeCases)
{
    // Zero or negative sizes: an empty field that renders nothing.
    for (auto [w, h] : {std::pair{0, 5}, {5, -1}, {-3, -3}}) {
        TWaterEffect water;
        water.SetBufferSize(w, h);
        EXPECT_EQ(water.Width(), 0);
        EXPECT_EQ(water.Height(), 0);
        water.AddDrop(-1, -1, 3, 100);
        QImage source = Gradient(4, 4), target;
        water.RenderWaterFrame(source, target);
        EXPECT_TRUE(target.isNull());
    }
    // Attenuation outside 1..99 keeps the last value.
    TWaterEffect water;
    EXPECT_EQ(water.Attenuation(), 20);
    water.SetAttenuation(0);
    water.SetAttenuation(100);
    EXPECT_EQ(water.Attenuation(), 20);
    // 99 damps everything within a few steps.
    water.SetAttenuation(99);
    water.SetBufferSize(20, 20);
    water.AddDrop(10, 10, 5, 599);
    for (int i = 0; i < 4; ++i)
        water.AdvanceWaves();
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(water.HeightAt(x, y), 0);
    // No drop: every frame equals the source.
    TWaterEffect flat;
    flat.SetBufferSize(6, 5);
    QImage source = Gradient(6, 5), target;
    flat.RenderWaterFrame(source, target);
    EXPECT_EQ(target, source);
}

TEST(WaterEffect, TinyAndOddFramesStayInsideThePicture)
{
    // Random centres with radii larger than the frame, as the clip maker
    // draws them; run under the address sanitizer this catches any stray row.
    SetRandSeed(7);
    for (auto [w, h] : {std::pair{1, 1}, {2, 3}, {3, 1}, {1, 40}, {41, 2}, {17, 13}}) {
        TWaterEffect water;
        water.SetBufferSize(w, h);
        water.SetAttenuation(1);
        for (int i = 0; i < 12; ++i)
            water.AddDrop(-1, -1, Random(20) + 1, Random(500) + 100);
        water.AddDrop(w - 1, 0, 20, 100); // cut at the edges
        QImage source = Gradient(w, h), target;
        for (int i = 0; i < 5; ++i) {
            water.RenderWaterFrame(source, target);
            ASSERT_EQ(target.size(), QSize(w, h));
            ASSERT_EQ(target.format(), QImage::Format_BGR888);
        }
    }
}
