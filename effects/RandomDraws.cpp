/*
 * Produces runs of the same 32-bit linear congruential sequence as LocalRandom's step and uses
 * them as per-pixel draws. SeedRun::fill continues the sequence from its stored seed, Limit turns
 * a percent into a threshold, and TakeDrawn copies each source pixel whose draw lies below that
 * threshold. The sequence is computed as sixteen interleaved chains, either plain or with SSE2.
 */
#include "effects/RandomDraws.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// LocalRandom's step, s(k + 1) = A s(k) + C.
constexpr uint32_t kA = 134775813u;
constexpr uint32_t kC = 1u;

// Sixteen interleaved chains (s(k + 16) = A16 s(k) + C16) give the same
// sequence as the one serial chain, many times as fast: the serial one waits
// for each multiplication.
constexpr int kLanes = 16;

// s(k + n) = a s(k) + c.
struct Step {
    uint32_t a, c;
};
constexpr Step Power(int n)
{
    Step step{1u, 0u};
    for (int i = 0; i < n; ++i)
        step = {step.a * kA, step.c * kA + kC};
    return step;
}
constexpr Step kLaneStep = Power(kLanes);

// The first kLanes seeds after `seed`.
void FirstLanes(uint32_t seed, uint32_t *lanes)
{
    // Lane k starts at the value k + 1 steps after seed, so the output begins with the value after
    // the seed, not with the seed itself.
    for (int k = 0; k < kLanes; ++k)
        lanes[k] = seed = seed * kA + kC;
}

#if defined(__SSE2__)
// The low 32 bits of each lane's product (SSE2 multiplies two lanes at a time).
__m128i Multiply(__m128i x, __m128i y)
{
    const __m128i even = _mm_mul_epu32(x, y);
    // mul_epu32 multiplies only lanes 0 and 2 into 64-bit products. Shifting each 64-bit half
    // right by 32 brings lanes 1 and 3 into those places.
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(x, 32), _mm_srli_epi64(y, 32));
    // The low 32 bits of the four products are gathered and interleaved back into lane order 0, 1,
    // 2, 3.
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}
#endif

} // namespace

void SeedRun::fill(uint32_t *out, int n)
{
    if (n <= 0)
        return;
#if defined(__SSE2__)
    FillSse2(seed_, out, n);
#else
    FillPlain(seed_, out, n);
#endif
    // The last value written becomes the seed, so the next fill continues the sequence exactly
    // where this one stopped.
    seed_ = out[n - 1];
}

// This is ceil(percent × 2^32 / 100). 0 gives 0, so nothing is taken; 50 gives 2^31; 100 gives
// 2^32, which is above every 32-bit draw.
uint64_t SeedRun::Limit(int percent) { return ((uint64_t(std::clamp(percent, 0, 100)) << 32) + 99) / 100; }

void SeedRun::FillPlain(uint32_t seed, uint32_t *out, int n)
{
    if (n <= 0)
        return;
    uint32_t lanes[kLanes];
    FirstLanes(seed, lanes);
    int i = 0;
    for (; i + kLanes <= n; i += kLanes)
        for (int k = 0; k < kLanes; ++k) {
            out[i + k] = lanes[k];
            lanes[k] = lanes[k] * kLaneStep.a + kLaneStep.c;
        }
    // After the full rounds the lanes hold the next sixteen values in order, so a short tail reads
    // them starting from lane 0.
    for (int k = 0; i < n; ++i, ++k)
        out[i] = lanes[k];
}

#if defined(__SSE2__)
void SeedRun::FillSse2(uint32_t seed, uint32_t *out, int n)
{
    if (n <= 0)
        return;
    alignas(16) uint32_t first[kLanes];
    FirstLanes(seed, first);
    __m128i lanes[4];
    for (int k = 0; k < 4; ++k)
        lanes[k] = _mm_load_si128(reinterpret_cast<const __m128i *>(first + 4 * k));
    const __m128i a = _mm_set1_epi32(int(kLaneStep.a));
    const __m128i c = _mm_set1_epi32(int(kLaneStep.c));
    int i = 0;
    for (; i + kLanes <= n; i += kLanes)
        for (int k = 0; k < 4; ++k) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i + 4 * k), lanes[k]);
            lanes[k] = _mm_add_epi32(Multiply(lanes[k], a), c);
        }
    if (i < n) {
        alignas(16) uint32_t rest[kLanes];
        for (int k = 0; k < 4; ++k)
            _mm_store_si128(reinterpret_cast<__m128i *>(rest + 4 * k), lanes[k]);
        for (int j = 0; i < n; ++i, ++j)
            out[i] = rest[j];
    }
}
#endif

void TakeDrawn(uint32_t *d, const uint32_t *s, const uint32_t *draws, int n, uint64_t limit)
{
#if defined(__SSE2__)
    TakeDrawnSse2(d, s, draws, n, limit);
#else
    TakeDrawnPlain(d, s, draws, n, limit);
#endif
}

void TakeDrawnPlain(uint32_t *d, const uint32_t *s, const uint32_t *draws, int n, uint64_t limit)
{
    for (int x = 0; x < n; ++x)
        if (draws[x] < limit)
            d[x] = s[x];
}

#if defined(__SSE2__)
void TakeDrawnSse2(uint32_t *d, const uint32_t *s, const uint32_t *draws, int n, uint64_t limit)
{
    // A limit of 2^32 or more passes every draw, and it would not fit the 32-bit comparison below.
    if (limit > UINT32_MAX) {
        std::memcpy(d, s, size_t(std::max(n, 0)) * sizeof *d);
        return;
    }
    // Unsigned comparison through the signed one, both sides offset by 2^31.
    const __m128i bias = _mm_set1_epi32(INT32_MIN);
    // The biased limit 2^31 becomes 0. A draw of 1 becomes INT32_MIN + 1, which is below 0, so it
    // is taken; a draw of 2^31 becomes 0 and is not taken.
    const __m128i bound = _mm_xor_si128(_mm_set1_epi32(int(uint32_t(limit))), bias);
    int x = 0;
    for (; x + 4 <= n; x += 4) {
        const __m128i draw = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(draws + x)), bias);
        const __m128i take = _mm_cmplt_epi32(draw, bound);
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + x));
        const __m128i fresh = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + x));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + x),
                         _mm_or_si128(_mm_and_si128(take, fresh), _mm_andnot_si128(take, old)));
    }
    // Fewer than four pixels remain, and the plain loop finishes them with the same test.
    TakeDrawnPlain(d + x, s + x, draws + x, n - x, limit);
}
#endif
