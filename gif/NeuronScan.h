#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The two scans over the quantizer's neurons that run for every sample learnt
// and every colour searched. Each has a plain form that builds everywhere and,
// where the processor has SSE2, a vector form with the same results, which is
// the one the quantizer runs there; the tests call both.

// Positions of the winners of one learning contest.
struct TNeuronContest {
    int nearest = -1;       // the first neuron nearest to the colour
    int nearestBiased = -1; // the first nearest once its bias is taken off
};

// Over neurons [0, count): the contest for the colour (b, g, r), distances
// summed over the three channels, a bias counting as its unsigned value >> 12;
// then every neuron's frequency and bias move on (freq loses freq >> 10, which
// the bias gains << 10). Values are colour levels times 16, or far away
// padding up to 2^20, so no sum leaves 32 bits.
inline TNeuronContest NeuronContestPlain(const int *blue, const int *green, const int *red, int *freq, int *bias,
                                         int count, int b, int g, int r)
{
    TNeuronContest won;
    int bestDistance = INT_MAX, bestBiasDistance = INT_MAX;
    for (int i = 0; i < count; ++i) {
        const int distance = std::abs(blue[i] - b) + std::abs(green[i] - g) + std::abs(red[i] - r);
        if (distance < bestDistance) {
            bestDistance = distance;
            won.nearest = i;
        }
        const int biasDistance = distance - int(uint32_t(bias[i]) >> 12);
        if (biasDistance < bestBiasDistance) {
            bestBiasDistance = biasDistance;
            won.nearestBiased = i;
        }
        const int betaFreq = freq[i] >> 10;
        freq[i] -= betaFreq;
        bias[i] += betaFreq << 10;
    }
    return won;
}

#if defined(__SSE2__)
// count is a multiple of four.
inline TNeuronContest NeuronContestSse2(const int *blue, const int *green, const int *red, int *freq, int *bias,
                                        int count, int b, int g, int r)
{
    const __m128i vb = _mm_set1_epi32(b), vg = _mm_set1_epi32(g), vr = _mm_set1_epi32(r);
    auto absolute = [](__m128i x) {
        const __m128i sign = _mm_srai_epi32(x, 31);
        return _mm_sub_epi32(_mm_xor_si128(x, sign), sign);
    };
    auto load = [](const int *v, int i) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(v + i)); };
    auto select = [](__m128i mask, __m128i yes, __m128i no) {
        return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
    };
    // Per lane: the least distances and where they were first met.
    __m128i least = _mm_set1_epi32(INT_MAX), leastAt = _mm_set1_epi32(-1);
    __m128i leastBiased = _mm_set1_epi32(INT_MAX), leastBiasedAt = _mm_set1_epi32(-1);
    __m128i at = _mm_setr_epi32(0, 1, 2, 3);
    const __m128i four = _mm_set1_epi32(4);
    for (int i = 0; i < count; i += 4, at = _mm_add_epi32(at, four)) {
        const __m128i distance =
            _mm_add_epi32(_mm_add_epi32(absolute(_mm_sub_epi32(load(blue, i), vb)),
                                        absolute(_mm_sub_epi32(load(green, i), vg))),
                          absolute(_mm_sub_epi32(load(red, i), vr)));
        // The bias is shifted as an unsigned 32-bit value (a logical shift).
        const __m128i biased = _mm_sub_epi32(distance, _mm_srli_epi32(load(bias, i), 12));
        const __m128i closer = _mm_cmplt_epi32(distance, least);
        least = select(closer, distance, least);
        leastAt = select(closer, at, leastAt);
        const __m128i closerBiased = _mm_cmplt_epi32(biased, leastBiased);
        leastBiased = select(closerBiased, biased, leastBiased);
        leastBiasedAt = select(closerBiased, at, leastBiasedAt);
    }
    alignas(16) int lanes[4][4];
    _mm_store_si128(reinterpret_cast<__m128i *>(lanes[0]), least);
    _mm_store_si128(reinterpret_cast<__m128i *>(lanes[1]), leastAt);
    _mm_store_si128(reinterpret_cast<__m128i *>(lanes[2]), leastBiased);
    _mm_store_si128(reinterpret_cast<__m128i *>(lanes[3]), leastBiasedAt);
    // Across the lanes, the least value met first.
    TNeuronContest won;
    int bestDistance = INT_MAX, bestBiasDistance = INT_MAX;
    for (int k = 0; k < 4; ++k) {
        if (lanes[0][k] < bestDistance || (lanes[0][k] == bestDistance && lanes[1][k] < won.nearest)) {
            bestDistance = lanes[0][k];
            won.nearest = lanes[1][k];
        }
        if (lanes[2][k] < bestBiasDistance || (lanes[2][k] == bestBiasDistance && lanes[3][k] < won.nearestBiased)) {
            bestBiasDistance = lanes[2][k];
            won.nearestBiased = lanes[3][k];
        }
    }
    for (int i = 0; i < count; i += 4) {
        const __m128i f = load(freq, i);
        const __m128i betaFreq = _mm_srai_epi32(f, 10);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(freq + i), _mm_sub_epi32(f, betaFreq));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(bias + i), _mm_add_epi32(load(bias, i), _mm_slli_epi32(betaFreq, 10)));
    }
    return won;
}
#endif

inline TNeuronContest NeuronContest(const int *blue, const int *green, const int *red, int *freq, int *bias, int count,
                                    int b, int g, int r)
{
#if defined(__SSE2__)
    return NeuronContestSse2(blue, green, red, freq, bias, count, b, g, r);
#else
    return NeuronContestPlain(blue, green, red, freq, bias, count, b, g, r);
#endif
}

// For the eight sorted neurons from `at` (a multiple of eight; the arrays
// 16-byte aligned): distance[k] = |blue[k] - b| + |green[k] - g| + |red[k] - r|.
// Returns the least of the eight. Values are 0..4000, so the sums fit 16 bits.
inline int MeasureEightNeuronsPlain(const int16_t *blue, const int16_t *green, const int16_t *red, int at, int b,
                                    int g, int r, int16_t *distance)
{
    int least = INT16_MAX;
    for (int k = at; k < at + 8; ++k) {
        distance[k] = int16_t(std::abs(blue[k] - b) + std::abs(green[k] - g) + std::abs(red[k] - r));
        least = std::min(least, int(distance[k]));
    }
    return least;
}

#if defined(__SSE2__)
inline int MeasureEightNeuronsSse2(const int16_t *blue, const int16_t *green, const int16_t *red, int at, int b,
                                   int g, int r, int16_t *distance)
{
    const __m128i vb = _mm_set1_epi16(int16_t(b)), vg = _mm_set1_epi16(int16_t(g)), vr = _mm_set1_epi16(int16_t(r));
    auto absDiff = [](__m128i x, __m128i y) { return _mm_max_epi16(_mm_sub_epi16(x, y), _mm_sub_epi16(y, x)); };
    auto load = [at](const int16_t *a) { return _mm_load_si128(reinterpret_cast<const __m128i *>(a + at)); };
    const __m128i d =
        _mm_add_epi16(_mm_add_epi16(absDiff(load(blue), vb), absDiff(load(green), vg)), absDiff(load(red), vr));
    _mm_store_si128(reinterpret_cast<__m128i *>(distance + at), d);
    __m128i least = _mm_min_epi16(d, _mm_shuffle_epi32(d, _MM_SHUFFLE(1, 0, 3, 2)));
    least = _mm_min_epi16(least, _mm_shuffle_epi32(least, _MM_SHUFFLE(2, 3, 0, 1)));
    least = _mm_min_epi16(least, _mm_srli_epi32(least, 16));
    return int(int16_t(_mm_cvtsi128_si32(least)));
}
#endif

inline int MeasureEightNeurons(const int16_t *blue, const int16_t *green, const int16_t *red, int at, int b, int g,
                               int r, int16_t *distance)
{
#if defined(__SSE2__)
    return MeasureEightNeuronsSse2(blue, green, red, at, b, g, r, distance);
#else
    return MeasureEightNeuronsPlain(blue, green, red, at, b, g, r, distance);
#endif
}
