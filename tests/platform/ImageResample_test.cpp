/*
 * Tests ResampleTriangle and ResampleTriangleInto. A flat colour must stay exact, the same size
 * must be an identity, and halving must follow the tent weights. 32-bit and packed formats must be
 * filtered per colour. Writing into part of a target must match a plain resample and leave the
 * rest alone. Empty sizes and areas outside the target must throw, and where ImageMagick is
 * installed the result must agree with its Triangle filter to within one level.
 */
#include "platform/ImageResample.h"

#include "platform/Error.h"
#include "support/TempDir.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

// A photograph-like test picture: smooth gradients, soft shapes, a few hard
// edges and mild noise, so both smooth areas and detail are compared.
QImage PhotoLike(int width, int height, unsigned seed)
{
    QImage image(width, height, QImage::Format_BGR888);
    // A fixed seed fixes the sequence, so every run with the same seed draws the same picture.
    unsigned state = seed;
    auto noise = [&state] {
        state = state * 1664525u + 1013904223u;
        // The top 4 bits give 0..15, and subtracting 8 centres the noise.
        return int(state >> 28) - 8; // -8..7
    };
    for (int y = 0; y < height; ++y) {
        uchar *p = image.scanLine(y);
        for (int x = 0; x < width; ++x, p += 3) {
            const double u = double(x) / width, v = double(y) / height;
            // Red rises across the picture, blue rises downward, and green waves diagonally with
            // the sine.
            double r = 255 * u, g = 128 + 100 * std::sin(6.28 * (u + v)), b = 255 * v;
            const double dx = u - 0.6, dy = v - 0.4;
            // The squared distance is compared with 0.04, which makes a disc of radius 0.2 in
            // picture fractions centred at (0.6, 0.4).
            if (dx * dx + dy * dy < 0.04) { // a disc with a hard edge
                r = 30;
                g = 200;
                b = 90;
            }
            // Green drops to 20 wherever x / 7 + y / 5, in integer division, is a multiple of 11.
            if ((x / 7 + y / 5) % 11 == 0) // thin stripes of detail
                g = 20;
            // BGR888 stores blue in the first byte of each pixel and red in the third.
            p[0] = uchar(std::clamp(int(b) + noise(), 0, 255));
            p[1] = uchar(std::clamp(int(g) + noise(), 0, 255));
            p[2] = uchar(std::clamp(int(r) + noise(), 0, 255));
        }
    }
    return image;
}

struct Difference {
    int maximum = 0;
    double mean = 0;
};

Difference Compare(const QImage &a, const QImage &b)
{
    // Both pictures are compared byte by byte as BGR888; the loops walk a's size, so the two must
    // be the same size.
    const QImage x = a.convertToFormat(QImage::Format_BGR888);
    const QImage y = b.convertToFormat(QImage::Format_BGR888);
    Difference d;
    long long sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar *p = x.constScanLine(row), *q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 3; ++i) {
            const int diff = std::abs(p[i] - q[i]);
            d.maximum = std::max(d.maximum, diff);
            sum += diff;
        }
    }
    // The mean is taken over every byte, that is width · height · 3 channel values.
    d.mean = double(sum) / (double(x.width()) * x.height() * 3);
    return d;
}

TEST(ImageResample, FlatColourStaysExactlyFlat)
{
    QImage image(37, 23, QImage::Format_BGR888);
    image.fill(QColor(201, 13, 77));
    // The sizes cover shrinking, enlarging, a single row and a single pixel. The weights must sum
    // to one in every case, or the flat colour would drift.
    for (const QSize size : {QSize(5, 3), QSize(100, 71), QSize(37, 1), QSize(1, 1)}) {
        const QImage out = ResampleTriangle(image, size.width(), size.height());
        ASSERT_EQ(out.size(), size);
        EXPECT_EQ(out.format(), QImage::Format_BGR888);
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                ASSERT_EQ(out.pixelColor(x, y), QColor(201, 13, 77)) << x << "," << y;
    }
}

TEST(ImageResample, SameSizeIsIdentity)
{
    const QImage image = PhotoLike(41, 29, 7);
    // At the same size, the output must equal the input exactly.
    EXPECT_EQ(ResampleTriangle(image, 41, 29), image);
}

TEST(ImageResample, HalvingAveragesNeighbours)
{
    // Shrinking by 2 widens the tent to 2 source pixels: the two nearest
    // weigh 3/4 and the next ones 1/4, renormalised where the edge cuts them.
    QImage image(4, 1, QImage::Format_Grayscale8);
    const uchar values[4] = {0, 80, 160, 240};
    for (int x = 0; x < 4; ++x)
        image.scanLine(0)[x] = values[x];
    const QImage out = ResampleTriangle(image, 2, 1);
    // Output pixel 0 centres at source 0.5, so pixels 0, 1 and 2 weigh 3/4, 3/4 and 1/4, and the
    // weight of pixel −1 is cut off. That gives (0 · 3 + 80 · 3 + 160) / 7 = 57.1, rounded to 57.
    EXPECT_EQ(qRed(out.pixel(0, 0)), int(std::lround((80.0 * 3 + 160) / 7)));
    // Output pixel 1 centres at source 2.5, so pixels 1, 2 and 3 weigh 1/4, 3/4 and 3/4, and the
    // weight of pixel 4 is cut off. That gives 1280 / 7 = 182.9, rounded to 183.
    EXPECT_EQ(qRed(out.pixel(1, 0)), int(std::lround((80.0 + 160 * 3 + 240 * 3) / 7)));
}

TEST(ImageResample, KeepsFourByteFormats)
{
    QImage image = PhotoLike(20, 10, 3).convertToFormat(QImage::Format_RGB32);
    const QImage out = ResampleTriangle(image, 9, 4);
    EXPECT_EQ(out.format(), QImage::Format_RGB32);
    // Besides the format, the padding byte of RGB32 must come out opaque.
    EXPECT_EQ(qAlpha(out.pixel(4, 2)), 255);
}

TEST(ImageResample, PackedFormatsAreFilteredByColourNotByByte)
{
    // Channels of 10, 6 or 5 bits share bytes: filtering the bytes would mix
    // bits of neighbouring channels.
    for (const QImage::Format format : {QImage::Format_RGB30, QImage::Format_BGR30, QImage::Format_A2RGB30_Premultiplied,
                                        QImage::Format_RGB666, QImage::Format_ARGB8565_Premultiplied,
                                        QImage::Format_RGB16}) {
        SCOPED_TRACE(int(format));
        QImage image(10, 4, format);
        image.fill(Qt::black);
        for (int y = 0; y < 4; ++y)
            for (int x = 5; x < 10; ++x)
                image.setPixelColor(x, y, Qt::white);
        // Half black and half white, shrunk to one pixel, must average to about 127.5 in every
        // channel, within 2 levels for the coarser channels.
        const QColor grey = ResampleTriangle(image, 1, 1).pixelColor(0, 0);
        EXPECT_NEAR(grey.red(), 127.5, 2);
        EXPECT_NEAR(grey.green(), 127.5, 2);
        EXPECT_NEAR(grey.blue(), 127.5, 2);
    }
}

// Into a part of a 24-bit picture: exactly what ResampleTriangle gives from
// the 24-bit picture, for a 24-bit source, the same colours in 32 bits, and a
// format that is converted first; the rest of the target is left alone.
TEST(ImageResample, IntoAPartOfATargetGivesTheSamePixels)
{
    const QImage photo = PhotoLike(157, 93, 3);
    const QSize sizes[] = {{60, 35}, {157, 93}, {311, 201}};
    for (const QImage &source : {photo, photo.convertToFormat(QImage::Format_RGB32),
                                 photo.convertToFormat(QImage::Format_RGB888)}) {
        for (const QSize size : sizes) {
            SCOPED_TRACE(testing::Message() << source.format() << " to " << size.width() << "x" << size.height());
            // The expected pixels always come from the 24-bit photo, because the RGB32 and RGB888
            // copies hold the same colours.
            const QImage expected = ResampleTriangle(photo, size.width(), size.height());
            // The target is 9 pixels wider and 4 taller than the area at (5, 3), leaving a filled
            // border on every side. The checks below look just outside each edge of the area.
            QImage target(size.width() + 9, size.height() + 4, QImage::Format_BGR888);
            target.fill(QColor(1, 2, 3));
            const QRect area(QPoint(5, 3), size);
            ResampleTriangleInto(source, target, area);
            EXPECT_TRUE(target.copy(area) == expected);
            EXPECT_EQ(target.pixelColor(4, 3), QColor(1, 2, 3));
            EXPECT_EQ(target.pixelColor(5, 2), QColor(1, 2, 3));
            EXPECT_EQ(target.pixelColor(area.right() + 1, area.bottom()), QColor(1, 2, 3));
            EXPECT_EQ(target.pixelColor(area.right(), area.bottom() + 1), QColor(1, 2, 3));
        }
    }
    QImage target(10, 10, QImage::Format_BGR888);
    // The area spans x = 5..10 in a target that is only 10 pixels wide, so its last column lies
    // outside and the call must throw.
    EXPECT_THROW(ResampleTriangleInto(photo, target, QRect(5, 5, 6, 5)), QxError);
}

TEST(ImageResample, RejectsEmptySizes)
{
    const QImage image = PhotoLike(8, 8, 1);
    // Zero and negative sizes and a null source must each throw QxError rather than return an
    // empty picture.
    EXPECT_THROW(ResampleTriangle(image, 0, 5), QxError);
    EXPECT_THROW(ResampleTriangle(image, 5, -1), QxError);
    EXPECT_THROW(ResampleTriangle(QImage(), 5, 5), QxError);
}

// ImageMagick's "-filter Triangle -resize WxH!" is the reference. Its result
// is taken as BMP, whose writer rounds to 8 bits (its PNG writer truncates).
TEST(ImageResample, AgreesWithImageMagickTriangle)
{
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (convert.isEmpty())
        GTEST_SKIP() << "ImageMagick convert is not installed";
    struct Case {
        QSize from, to;
    };
    const Case cases[] = {
        {{400, 300}, {123, 77}},  // shrink
        {{64, 48}, {150, 101}},   // enlarge
        {{300, 100}, {120, 250}}, // shrink across, enlarge down
        {{640, 480}, {320, 240}}, // exact half
        {{97, 61}, {96, 60}},     // nearly the same size
    };
    TempDir dir;
    // The seed changes for each case, so each case draws a different noise pattern.
    unsigned seed = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2 -> %3x%4")
                         .arg(c.from.width()).arg(c.from.height()).arg(c.to.width()).arg(c.to.height())
                         .toStdString());
        const QImage source = PhotoLike(c.from.width(), c.from.height(), seed++);
        const QString in = dir.file(QStringLiteral("in.png")), out = dir.file(QStringLiteral("out.bmp"));
        ASSERT_TRUE(source.save(in));
        QProcess process;
        process.start(convert, {in, QStringLiteral("-filter"), QStringLiteral("Triangle"), QStringLiteral("-resize"),
                                QStringLiteral("%1x%2!").arg(c.to.width()).arg(c.to.height()),
                                QStringLiteral("BMP3:") + out});
        ASSERT_TRUE(process.waitForFinished(60000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        const QImage reference(out);
        ASSERT_EQ(reference.size(), c.to);

        const Difference d = Compare(ResampleTriangle(source, c.to.width(), c.to.height()), reference);
        // ImageMagick's own rounding allows a difference of one level in places, but the average
        // difference must stay small.
        EXPECT_LE(d.maximum, 1);
        EXPECT_LE(d.mean, 0.02);
    }
}

} // namespace
