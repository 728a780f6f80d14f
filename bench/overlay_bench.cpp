// Overlay drawing costs per output frame: blending a full-frame mask and
// rendering one lyric line.
#include "BenchSupport.h"
#include "compose/BitmapBlend.h"
#include "compose/TextOverlay.h"
#include "platform/Application.h"

#include <benchmark/benchmark.h>

namespace {

QImage makeFrame(int w, int h)
{
    QImage frame(w, h, QImage::Format_BGR888);
    for (int y = 0; y < h; ++y) {
        uint8_t *row = frame.scanLine(y);
        for (int x = 0; x < w * 3; ++x)
            row[x] = static_cast<uint8_t>(x * 7 + y * 3);
    }
    return frame;
}

// A mask: white (transparent) inside, a coloured border and a pattern of
// non-white pixels, so both branches of the key test run.
QImage makeMask(int w, int h)
{
    QImage mask(w, h, QImage::Format_BGR888);
    mask.fill(Qt::white);
    for (int y = 0; y < h; ++y) {
        uint8_t *row = mask.scanLine(y);
        for (int x = 0; x < w; ++x)
            if (x < 120 || x >= w - 120 || y < 80 || y >= h - 80 || (x + y) % 5 == 0) {
                row[x * 3] = 40;
                // x and y are cut to 8 bits.
                row[x * 3 + 1] = static_cast<uint8_t>(x);
                row[x * 3 + 2] = static_cast<uint8_t>(y);
            }
    }
    return mask;
}

void BM_BlendMask1080p(benchmark::State &state)
{
    const int opacity = static_cast<int>(state.range(0));
    QImage frame = makeFrame(1920, 1080);
    const QImage mask = makeMask(1920, 1080);
    for (auto _ : state) {
        // Blends into the same frame each iteration, so every pass works on the previous pass's
        // result.
        BlendBitmapAt(frame, mask, QPoint(0, 0), opacity, kWhiteKeyColor);
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.SetItemsProcessed(state.iterations() * 1920 * 1080);
    // kIsIterationInvariantRate with kInvert turns the pixels per iteration into time per pixel.
    state.counters["time_per_pixel"] = benchmark::Counter(
        1920.0 * 1080.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BlendMask1080p)->Arg(100)->Arg(50)->Unit(benchmark::kMicrosecond);

void BM_RenderLyricLine(benchmark::State &state)
{
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(32);
    const QString line = QStringLiteral("青禾 photoreel 转换器 一行歌词 lyric line");
    QImage bitmap;
    for (auto _ : state) {
        RenderTextBitmap(bitmap, font, Qt::red, line);
        benchmark::DoNotOptimize(bitmap.constBits());
    }
}
BENCHMARK(BM_RenderLyricLine)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Called before the application object is built.
    PreferOffscreenPlatform();
    // The application must exist before fonts are used and text is rendered.
    QxApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
