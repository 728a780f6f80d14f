// Milliseconds per frame of every transition style at 1920 x 1080 on one core,
// averaged over a whole show (each iteration draws the next percent, 1..99).
// Goal: every style at most 8 ms per frame. After the table the five slowest
// styles are printed.
#include "effects/EffectTable.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// The size of every picture and of every style call; the reporter also prints it in its header.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Opaque pixels (alpha forced to 0xFF) whose colour is a hash of x, y and seed, so seeds 1 and 2
// give two different full-frame pictures; each scan line is written as 32-bit pixels.
TWorkBitmap Picture(uint32_t seed)
{
    TWorkBitmap bitmap(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        auto *row = reinterpret_cast<uint32_t *>(bitmap.Pixels.scanLine(y));
        for (int x = 0; x < kWidth; ++x)
            row[x] = 0xFF000000u | ((uint32_t(x) * 2654435761u + uint32_t(y) * 40503u + seed) & 0xFFFFFF);
    }
    return bitmap;
}

// The kind of work a style does, for reading the table by cost class.
const char *CostClass(int style)
{
    struct Range {
        int first, last;
        const char *name;
    };
    // Inclusive first..last ranges covering 1..176 without gaps, searched in order, so the first
    // match wins.
    static const Range ranges[] = {
        {1, 57, "slide/stretch"},   {58, 59, "curved"},        {60, 64, "bars"},         {65, 68, "shred"},
        {69, 70, "curved"},         {71, 75, "bars"},          {76, 79, "shred"},        {80, 83, "curved"},
        {84, 85, "elliptic"},       {86, 99, "criss-cross"},   {100, 109, "shred"},      {110, 113, "triangle"},
        {114, 117, "triangles"},    {118, 118, "tri-shred"},   {119, 119, "fade"},       {120, 123, "pivot"},
        {124, 127, "speckle"},      {128, 128, "squares"},     {129, 136, "push"},       {137, 142, "blind"},
        {143, 143, "rect-shred"},   {144, 145, "sweep"},       {146, 149, "rectangles"}, {150, 152, "rotating"},
        {153, 153, "circle-shred"}, {154, 161, "triangles"},   {162, 163, "zigzag"},     {164, 164, "diamond-shred"},
        {165, 167, "diamond"},      {168, 168, "pixelate"},    {169, 169, "dissolve"},   {170, 171, "random bars"},
        {172, 172, "channel mix"},  {173, 176, "slide-out"},
    };
    for (const Range &r : ranges)
        if (style >= r.first && style <= r.last)
            return r.name;
    // Styles outside every range get an empty label.
    return "";
}

void BM_TransitionStyle(benchmark::State &state)
{
    const int style = int(state.range(0));
    // Built once and kept for all 176 runs; only the new picture is rebuilt per run.
    static const TWorkBitmap oldPicture = Picture(1);
    TWorkBitmap image = Picture(2);
    TWorkBitmap display = oldPicture;
    // Gives display its own pixels, so the frames drawn below write there and not into the static
    // picture every run starts from.
    display.Pixels.detach();
    image.ShowKey = display.ShowKey = 12345;
    // A fixed seed makes the random choices of each run repeat from run to run.
    display.Random.setSeed(777);
    // Looked up once, outside the timed loop, so only the drawing is measured.
    const TTransitionProc proc = EffectProc(style);
    int percent = 0;
    // display is never reset here, so each frame draws over the previous frame's result.
    for (auto _ : state) {
        // Cycles 1, 2, ..., 99, then back to 1 (99 % 99 + 1 = 1), never reaching 0 or 100.
        percent = percent % 99 + 1;
        int x = 0, y = 0;
        ProgressExtents(kWidth, kHeight, percent, x, y);
        proc(display, image, kWidth, kHeight, x, y, percent);
        benchmark::DoNotOptimize(display.Pixels.constBits());
    }
    state.SetLabel(CostClass(style));
}
// One run per style, 1 to 176, each timed for at least 0.2 s.
BENCHMARK(BM_TransitionStyle)->DenseRange(1, 176)->Unit(benchmark::kMillisecond)->MinTime(0.2);

// Console output plus the five slowest styles at the end.
class SlowestReporter : public benchmark::ConsoleReporter {
public:
    // Only RT_Iteration runs are collected, so any aggregate rows (mean, median) stay out of the
    // slowest list; the times are in milliseconds, the unit set above.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration)
                times_.emplace_back(run.GetAdjustedRealTime(), run.benchmark_name() + " " + run.report_label);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // Sorting through reverse iterators leaves the vector in descending time order; equal
        // times fall back to comparing the names.
        std::sort(times_.rbegin(), times_.rend());
        std::printf("\nFive slowest (ms per frame at %d x %d):\n", kWidth, kHeight);
        // The min keeps this in bounds when fewer than five runs were reported, for example under
        // a filter.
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
