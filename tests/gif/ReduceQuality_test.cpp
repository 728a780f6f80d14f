// How close the default reduction (octree framed by the system colours, with
// Floyd-Steinberg) stays to photo-like pictures, printed beside two peer tools
// on the same pictures.

#include "gif/ColorReduction.h"
#include "gif/Ditherers.h"
#include "support/TempDir.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

namespace {

// Converts both pictures to RGB32. The mean squared error is the sum of squared channel
// differences over 3*width*height, and the result is 10*log10(255²/mse); for example an mse of
// 65.025 gives 10*log10(1000) = 30 dB. Identical pictures give 99 instead of infinity, and
// pictures of different sizes give 0, which is below every floor.
double Psnr(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    if (x.size() != y.size())
        return 0;
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const int dr = qRed(p[col]) - qRed(q[col]), dg = qGreen(p[col]) - qGreen(q[col]),
                      db = qBlue(p[col]) - qBlue(q[col]);
            sum += dr * dr + dg * dg + db * db;
        }
    }
    const double mse = sum / (3.0 * x.width() * x.height());
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Red runs from 0 to 255 across the width (319*255/319 = 255), green runs from 0 to 255 down the
// height, and blue stays at 128, giving far more shades than 256 places.
QImage SmoothGradient()
{
    QImage image(320, 240, QImage::Format_RGB32);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            image.setPixel(x, y, qRgb(x * 255 / 319, y * 255 / 239, 128));
    return image;
}

// Soft shapes, shading and a little sensor noise.
QImage PhotoLike()
{
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0, 3);
    QImage image(320, 240, QImage::Format_RGB32);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const double sky = y / 240.0;
            // 1 below a sine-shaped horizon (y grows downward) and 0 above it.
            const double hill = std::sin(x / 37.0) * 20 + 150 < y ? 1.0 : 0.0;
            // A Gaussian glow centred at (240, 60) with a falloff of 900 squared pixels.
            const double sun = std::exp(-((x - 240.0) * (x - 240.0) + (y - 60.0) * (y - 60.0)) / 900.0);
            const double r = 90 + 120 * sky * (1 - hill) + 40 * hill + 150 * sun + noise(random);
            const double g = 140 + 60 * sky * (1 - hill) + 90 * hill * (0.6 + 0.4 * std::sin(x / 9.0)) + 120 * sun
                           + noise(random);
            const double b = 230 - 80 * sky - 170 * hill + 30 * sun + noise(random);
            // Rounds, then clamps each channel to 0..255, since the sums and the noise can leave
            // that range.
            const auto c = [](double v) { return std::clamp(int(std::lround(v)), 0, 255); };
            image.setPixel(x, y, qRgb(c(r), c(g), c(b)));
        }
    return image;
}

// Light colours up to white: many pixels land exactly on an entry or clamp.
QImage NearWhiteRamp()
{
    QImage image(320, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 320; ++x) {
            // v runs from 215 to 255 across the picture. Green and blue gain up to 7 and 15 down
            // the rows, capped at 255.
            const int v = 215 + 40 * x / 319;
            image.setPixel(x, y, qRgb(v, std::min(255, v + y / 8), std::min(255, v + y / 4)));
        }
    return image;
}

// The picture reduced by an outside tool, or a null image when it is missing or fails.
QImage ByTool(const TempDir &dir, const QImage &source, const QString &tool, const QStringList &args)
{
    // A tool not found on the search path gives a null image, which the test prints as 0 dB.
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return {};
    source.save(dir.file("in.png"));
    QStringList arguments;
    for (const QString &a : args)
        arguments << QString(a).replace("IN", dir.file("in.png")).replace("OUT", dir.file("out.png"));
    QProcess process;
    process.start(program, arguments);
    // Waits up to two minutes. A timeout or a nonzero exit code gives a null image.
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return {};
    return QImage(dir.file("out.png"));
}

struct Fixture {
    const char *name;
    QImage (*make)();
    // The lowest PSNR, in dB, that the default reduction must reach on this picture.
    double floor;
};

TEST(ReduceQuality, DefaultReductionStaysCloseToThePicture)
{
    TempDir dir;
    for (const Fixture f : {Fixture{"smooth gradient", SmoothGradient, 30.0}, {"photo-like", PhotoLike, 33.0},
                            {"near-white ramp", NearWhiteRamp, 40.0}}) {
        const QImage source = f.make();
        // ReducePalette switches `work` to 24 bits in place, so `source` stays unchanged for the
        // comparison.
        QImage work = source;
        const QImage ours = ReducePalette(work, prOctreeSystem, dkFloydSteinberg, 8);
        const double psnr = Psnr(source, ours);
        const QImage magick = ByTool(dir, source, "convert", {"IN", "-dither", "FloydSteinberg", "-colors", "256", "OUT"});
        const QImage ffmpeg = ByTool(dir, source, "ffmpeg",
                                     {"-v", "error", "-y", "-i", "IN", "-filter_complex",
                                      "[0:v]split[a][b];[a]palettegen[p];[b][p]paletteuse", "OUT"});
        // The peer tools' scores are only printed, never checked.
        std::printf("%-16s ours %.1f dB   ImageMagick %.1f dB   ffmpeg %.1f dB\n", f.name, psnr,
                    magick.isNull() ? 0.0 : Psnr(source, magick), ffmpeg.isNull() ? 0.0 : Psnr(source, ffmpeg));
        EXPECT_GE(psnr, f.floor) << f.name;
    }
}

} // namespace
