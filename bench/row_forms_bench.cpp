// The plain and the SSE2 form of each row loop that has both, on the same
// 1920-pixel rows: what the loops cost where the plain form runs (a processor
// without SSE2, such as arm64) against what the x86 build runs. The x86 build
// always runs the SSE2 forms; this only tells how far apart they are.
#include "effects/PixelBlend.h"
#include "effects/RandomDraws.h"
#include "gif/HighestByte.h"
#include "gif/NeuronScan.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// One row of a 1080p frame; every benchmark below works on rows of this width.
constexpr int kWidth = 1920;

// The Mersenne Twister has a fixed seed, so every run and both forms of a loop get the same words;
// the benchmarks pass different seeds so destination, source and draws differ from one another.
std::vector<uint32_t> RandomWords(size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint32_t> words(count);
    for (uint32_t &w : words)
        w = uint32_t(random());
    return words;
}

// The form is a template argument, so each instantiation calls one function directly and the plain
// and SSE2 registrations share one body.
template <auto Form>
void BM_BlendRow(benchmark::State &state)
{
    std::vector<uint32_t> dest = RandomWords(kWidth, 1);
    const std::vector<uint32_t> source = RandomWords(kWidth, 2);
    const TChannelWeights weights{{100, 100, 100, 0}};
    for (auto _ : state) {
        Form(dest.data(), source.data(), kWidth, weights);
        // Without DoNotOptimize on the destination, the compiler could drop a call whose output is
        // never read.
        benchmark::DoNotOptimize(dest.data());
    }
}
BENCHMARK(BM_BlendRow<BlendRowPlain>)->Name("BlendRow/plain");

template <auto Form>
void BM_SeedRun(benchmark::State &state)
{
    std::vector<uint32_t> out(kWidth);
    uint32_t seed = 12345;
    for (auto _ : state) {
        Form(seed, out.data(), kWidth);
        // The next call starts from the last word of this one, so each round's seed depends on the
        // previous call's output.
        seed = out.back();
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_SeedRun<SeedRun::FillPlain>)->Name("SeedRun/plain");

template <auto Form>
void BM_TakeDrawn(benchmark::State &state)
{
    std::vector<uint32_t> dest = RandomWords(kWidth, 3);
    const std::vector<uint32_t> source = RandomWords(kWidth, 4), draws = RandomWords(kWidth, 5);
    // Computed once outside the loop, so its cost is not part of the timing.
    const uint64_t limit = SeedRun::Limit(50);
    for (auto _ : state) {
        Form(dest.data(), source.data(), draws.data(), kWidth, limit);
        benchmark::DoNotOptimize(dest.data());
    }
}
BENCHMARK(BM_TakeDrawn<TakeDrawnPlain>)->Name("TakeDrawn/plain");

// A 1080p frame's pixel indices.
template <auto Form>
void BM_HighestByte(benchmark::State &state)
{
    std::vector<uint8_t> pixels(size_t(kWidth) * 1080);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 7 % 251);
    for (auto _ : state)
        benchmark::DoNotOptimize(Form(pixels.data(), int64_t(pixels.size())));
}
BENCHMARK(BM_HighestByte<HighestBytePlain>)->Name("HighestByte/plain");

// One learning contest over 256 neurons.
template <auto Form>
void BM_NeuronContest(benchmark::State &state)
{
    std::mt19937 random(6);
    std::vector<int> blue(256), green(256), red(256), freq(256, 256), bias(256, 0);
    for (int i = 0; i < 256; ++i) {
        blue[size_t(i)] = int(random() % 4081);
        green[size_t(i)] = int(random() % 4081);
        red[size_t(i)] = int(random() % 4081);
    }
    int colour = 0;
    for (auto _ : state) {
        // Colour walks 0 to 4080 in steps of 577, so successive rounds pass different arguments;
        // colour 577 gives 577, 3503 and 288, all inside the range of the neuron values.
        colour = (colour + 577) % 4081;
        benchmark::DoNotOptimize(Form(blue.data(), green.data(), red.data(), freq.data(), bias.data(), 256, colour,
                                      4080 - colour, colour / 2));
    }
}
BENCHMARK(BM_NeuronContest<NeuronContestPlain>)->Name("NeuronContest/plain");

// The distances of all 32 blocks of eight sorted neurons.
template <auto Form>
void BM_MeasureEightNeurons(benchmark::State &state)
{
    // alignas(16) puts each array on a 16-byte boundary, the width of one SSE2 register of eight
    // 16-bit values.
    alignas(16) std::array<int16_t, 256> blue, green, red, distance;
    std::mt19937 random(7);
    for (size_t i = 0; i < 256; ++i) {
        blue[i] = int16_t(random() % 256);
        green[i] = int16_t(i);
        red[i] = int16_t(random() % 256);
    }
    int colour = 0;
    for (auto _ : state) {
        colour = (colour + 37) % 256;
        int least = INT16_MAX;
        // Block starts 0, 8, ..., 248 give the 32 blocks; least starts at INT16_MAX so any smaller
        // result replaces it.
        for (int at = 0; at < 256; at += 8)
            least = std::min(least, Form(blue.data(), green.data(), red.data(), at, colour, 255 - colour, colour / 3,
                                         distance.data()));
        benchmark::DoNotOptimize(least);
    }
}
BENCHMARK(BM_MeasureEightNeurons<MeasureEightNeuronsPlain>)->Name("MeasureEightNeurons/plain");

#if defined(__SSE2__)
// Registered only when the compiler targets SSE2, so an arm64 build reports the plain forms alone.
BENCHMARK(BM_BlendRow<BlendRowSse2>)->Name("BlendRow/sse2");
BENCHMARK(BM_SeedRun<SeedRun::FillSse2>)->Name("SeedRun/sse2");
BENCHMARK(BM_TakeDrawn<TakeDrawnSse2>)->Name("TakeDrawn/sse2");
BENCHMARK(BM_HighestByte<HighestByteSse2>)->Name("HighestByte/sse2");
BENCHMARK(BM_NeuronContest<NeuronContestSse2>)->Name("NeuronContest/sse2");
BENCHMARK(BM_MeasureEightNeurons<MeasureEightNeuronsSse2>)->Name("MeasureEightNeurons/sse2");
#endif

} // namespace

// Supplies main, which parses the benchmark flags and runs every registered benchmark.
BENCHMARK_MAIN();
