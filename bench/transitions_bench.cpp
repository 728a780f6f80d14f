// Cost of one transition frame at 1920 x 1080, per style and per cost class:
// a simple slide, stretches, region reveals (rectangle lists, polygons,
// round rectangles) and the bitmap rotation. Goal: every style <= 3 ms. Each
// style's row is labelled with its cost class, and the five slowest styles are
// printed after the table.
#include "effects/Blit.h"
#include "effects/EffectTable.h"
#include "effects/TransitionToolkit.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace {

// The frame size of every picture, style call and toolkit call in this file.
constexpr int kW = 1920;
constexpr int kH = 1080;

// Each pixel is the seed's hash XORed with its linear index y * kW + x; the alpha byte is not
// forced, so it varies across the frame.
TWorkBitmap Picture(uint32_t seed)
{
    TWorkBitmap b(kW, kH);
    for (int y = 0; y < kH; ++y) {
        auto *row = reinterpret_cast<uint32_t *>(b.Pixels.scanLine(y));
        for (int x = 0; x < kW; ++x)
            row[x] = seed * 2654435761u ^ uint32_t(y * kW + x);
    }
    return b;
}

// old and display start equal (seed 1) and image differs (seed 2); display is the frame drawn
// into.
struct Pictures {
    TWorkBitmap old = Picture(1);
    TWorkBitmap image = Picture(2);
    TWorkBitmap display = Picture(1);
};

// A function-local static built on first use and shared by every benchmark here. The toolkit
// benchmarks never reset display, so they draw over whatever the previous benchmark left.
Pictures &Shared()
{
    static Pictures pictures;
    return pictures;
}

// The kind of work a style does, for reading the table by cost class.
const char *CostClass(int style)
{
    struct Range {
        int first, last;
        const char *name;
    };
    // Inclusive ranges covering 1..176 without gaps; the first match wins.
    static const Range ranges[] = {
        {1, 57, "slide/stretch"},   {58, 59, "curved"},       {60, 64, "bars"},         {65, 68, "shred"},
        {69, 70, "curved"},         {71, 75, "bars"},         {76, 79, "shred"},        {80, 83, "curved"},
        {84, 85, "elliptic"},       {86, 99, "criss-cross"},  {100, 109, "shred"},      {110, 117, "triangles"},
        {118, 118, "tri-shred"},    {119, 119, "fade"},       {120, 123, "pivot"},      {124, 127, "speckle"},
        {128, 128, "squares"},      {129, 136, "push"},       {137, 142, "blind"},      {143, 143, "rect-shred"},
        {144, 145, "sweep"},        {146, 149, "rectangles"}, {150, 152, "rotating"},   {153, 153, "circle-shred"},
        {154, 161, "triangles"},    {162, 163, "zigzag"},     {164, 164, "diamond-shred"}, {165, 167, "diamond"},
        {168, 168, "pixelate"},     {169, 169, "dissolve"},   {170, 171, "random-bars"}, {172, 172, "channel-mix"},
        {173, 176, "slide-out"},
    };
    for (const Range &r : ranges)
        if (style >= r.first && style <= r.last)
            return r.name;
    return "";
}

// One frame per iteration, Percent running through 1..99.
void BM_Style(benchmark::State &state)
{
    const int style = int(state.range(0));
    Pictures &p = Shared();
    // Only image gets a ShowKey here; display keeps whatever it already has.
    p.image.ShowKey = 12345;
    int percent = 0;
    for (auto _ : state) {
        percent = percent % 99 + 1;
        // Restoring display from old before each frame keeps every frame starting from the same
        // picture. Pausing the timer keeps the full-frame copy out of the measured time.
        state.PauseTiming();
        CopyBlock(p.display.Pixels, 0, 0, kW, kH, p.old.Pixels, 0, 0);
        state.ResumeTiming();
        int x = 0, y = 0;
        ProgressExtents(kW, kH, percent, x, y);
        // The style lookup runs inside the timed part, once per frame.
        EffectProc(style)(p.display, p.image, kW, kH, x, y, percent);
        benchmark::DoNotOptimize(p.display.Pixels.constBits());
    }
    // The label joins the cost class and the style's name, for example "bars: " followed by the
    // name.
    state.SetLabel(std::string(CostClass(style)) + ": " + EffectName(style).toStdString());
}
// No MinTime is set, so each run uses the library's default.
BENCHMARK(BM_Style)->DenseRange(1, 176)->Unit(benchmark::kMillisecond);

// Cost classes through the toolkit directly.
void BM_SpeckleReveal(benchmark::State &state)
{
    Pictures &p = Shared();
    // Seeded once outside the loop, so successive iterations build different speckle regions while
    // the whole sequence still repeats from run to run.
    LocalRandom random(3);
    for (auto _ : state) {
        // Both building the region and revealing through it fall inside the timed loop.
        const TRegion r = CreateSpeckleRegion(kW / 2, kH / 2, kW, kH, 1, 0, random);
        RevealThrough(p.display.Pixels, p.image.Pixels, r);
    }
}
BENCHMARK(BM_SpeckleReveal)->Unit(benchmark::kMillisecond);

void BM_CrissCrossReveal(benchmark::State &state)
{
    Pictures &p = Shared();
    for (auto _ : state) {
        const TRegion r = CreateBarRegion(kW, kH, kW, kH, 4, 5);
        RevealThrough(p.display.Pixels, p.image.Pixels, r);
    }
}
BENCHMARK(BM_CrissCrossReveal)->Unit(benchmark::kMillisecond);

void BM_StarPolygonReveal(benchmark::State &state)
{
    Pictures &p = Shared();
    for (auto _ : state) {
        // Eight points around the screen centre (960, 540) alternate between tips and inner
        // corners; the tips lie beyond the frame (960 - 1200 = -240). The vector is rebuilt every
        // pass, so each rotation starts from the same points.
        std::vector<TPoint> star{{960 - 1200, 540}, {960 - 300, 540 - 170}, {960, 540 - 700},
                                 {960 + 300, 540 - 170}, {960 + 1200, 540}, {960 + 300, 540 + 170},
                                 {960, 540 + 700}, {960 - 300, 540 + 170}};
        RotatePoints(star, 960, 540, 1.0);
        // A winding fill rule, so any area the outline covers twice still counts as inside.
        RevealThrough(p.display.Pixels, p.image.Pixels, TRegion::FromPolygon(star, TFillRule::Winding));
    }
}
BENCHMARK(BM_StarPolygonReveal)->Unit(benchmark::kMillisecond);

void BM_EllipticReveal(benchmark::State &state)
{
    Pictures &p = Shared();
    for (auto _ : state) {
        // The round-rectangle arguments work out to -560, -240, 2480, 1320, 2736 and 1404, so the
        // shape spreads past every edge of the frame before it is XORed with the full frame.
        const TRegion r = TRegion(TRect{0, 0, kW, kH})
                              .xored(TRegion::FromRoundRect(400 - 960, 300 - 540, 3 * 960 - 400, 3 * 540 - 300,
                                                            9 * (kW - 400) / 5, 9 * (kH - 300) / 5));
        RevealThrough(p.display.Pixels, p.image.Pixels, r);
    }
}
BENCHMARK(BM_EllipticReveal)->Unit(benchmark::kMillisecond);

void BM_RotateBitmap(benchmark::State &state)
{
    Pictures &p = Shared();
    // The angle is 40 * pi / 200 = pi / 5 radians, or 36 degrees.
    for (auto _ : state)
        RotateBitmap(p.display.Pixels, p.image.Pixels, -1, -1, 40 * std::numbers::pi / 200);
}
BENCHMARK(BM_RotateBitmap)->Unit(benchmark::kMillisecond);

void BM_BlendRect(benchmark::State &state)
{
    Pictures &p = Shared();
    for (auto _ : state)
        BlendRect(p.display.Pixels, p.image.Pixels, 50, 0, 0, kW, kH);
}
BENCHMARK(BM_BlendRect)->Unit(benchmark::kMillisecond);

// Console output plus the five slowest styles at the end.
class SlowestReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // The rfind(..., 0) == 0 test is a prefix check, so only BM_Style rows count and the
        // toolkit benchmarks stay out of the slowest list.
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration && run.benchmark_name().rfind("BM_Style/", 0) == 0)
                times_.emplace_back(run.GetAdjustedRealTime(), run.benchmark_name() + " " + run.report_label);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // Descending order by time; equal times are ordered by name.
        std::sort(times_.rbegin(), times_.rend());
        std::printf("\nFive slowest styles (ms per frame at %d x %d):\n", kW, kH);
        for (size_t i = 0; i < std::min<size_t>(5, times_.size()); ++i)
            std::printf("  %7.3f  %s\n", times_[i].first, times_[i].second.c_str());
    }

private:
    std::vector<std::pair<double, std::string>> times_;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    SlowestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
