// Loading a 12-megapixel JPEG and fitting it into a 1280 × 720 frame, the
// work done for every picture of a slideshow, next to ImageMagick doing the
// same job (decode, triangle-filter resize, centre on white) from the command
// line. The ratio printed at the end is our time over ImageMagick's.
#include "BenchSupport.h"
#include "compose/PictureFit.h"
#include "compose/Pictures.h"

#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

QTemporaryDir *g_dir = nullptr;
double g_oursMs = 0, g_magickMs = 0;

// A photograph-like 4000 × 3000 picture saved as JPEG once.
const QString &Photo()
{
    static const QString path = [] {
        const int w = 4000, h = 3000;
        QImage image(w, h, QImage::Format_BGR888);
        unsigned state = 12345;
        for (int y = 0; y < h; ++y) {
            uchar *p = image.scanLine(y);
            for (int x = 0; x < w; ++x, p += 3) {
                state = state * 1664525u + 1013904223u;
                const int n = int(state >> 29) - 4;
                p[0] = uchar(std::clamp(int(127 + 120 * std::sin(x * 0.003 + y * 0.001)) + n, 0, 255));
                p[1] = uchar(std::clamp(int(y * 255 / h) + n, 0, 255));
                p[2] = uchar(std::clamp(int(x * 255 / w) + n, 0, 255));
            }
        }
        const QString file = g_dir->filePath(QStringLiteral("photo.jpg"));
        image.save(file, "jpeg", 90);
        return file;
    }();
    return path;
}

void BM_LoadAndFit12MP(benchmark::State &state)
{
    const QString path = Photo();
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QImage bitmap;
        LoadPictureToFit(path, bitmap); // as a slideshow loads its pictures
        FitBitmapToFrame(bitmap, 1280, 720);
        benchmark::DoNotOptimize(bitmap.constBits());
        total += Milliseconds(std::chrono::steady_clock::now() - start);
    }
    g_oursMs = total / double(state.iterations());
}
BENCHMARK(BM_LoadAndFit12MP)->Unit(benchmark::kMillisecond);

void BM_FitOnly12MP(benchmark::State &state)
{
    QImage decoded;
    LoadPictureToFit(Photo(), decoded);
    for (auto _ : state) {
        QImage bitmap = decoded; // shared until the fit replaces it: no pixel copy
        FitBitmapToFrame(bitmap, 1280, 720);
        benchmark::DoNotOptimize(bitmap.constBits());
    }
}
BENCHMARK(BM_FitOnly12MP)->Unit(benchmark::kMillisecond);

void BM_ImageMagickLoadAndFit12MP(benchmark::State &state)
{
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (convert.isEmpty()) {
        state.SkipWithError("ImageMagick convert is not installed");
        return;
    }
    const QStringList arguments = {Photo(),
                                   QStringLiteral("-filter"), QStringLiteral("Triangle"),
                                   QStringLiteral("-resize"), QStringLiteral("1280x720"),
                                   QStringLiteral("-background"), QStringLiteral("white"),
                                   QStringLiteral("-gravity"), QStringLiteral("center"),
                                   QStringLiteral("-extent"), QStringLiteral("1280x720"),
                                   QStringLiteral("BMP3:") + g_dir->filePath(QStringLiteral("magick.bmp"))};
    g_magickMs = TimeToolRuns(state, convert, arguments, "convert failed");
}
// Wall time of the child process, not this thread's CPU time.
BENCHMARK(BM_ImageMagickLoadAndFit12MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    if (const int failed = RunGuiBenchmarks(argc, argv, g_dir))
        return failed;
    if (g_oursMs > 0 && g_magickMs > 0)
        std::printf("load and fit 12 MP into 1280x720: %.1f ms, ImageMagick %.1f ms, ratio %.2f\n", g_oursMs,
                    g_magickMs, g_oursMs / g_magickMs);
    return 0;
}
