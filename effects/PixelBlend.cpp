/*
 * Blends a row of 32-bit pixels toward a source row, byte by byte, with one weight per byte
 * position. BlendRow picks the SSE2 form when the build targets SSE2.
 */
#include "effects/PixelBlend.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void BlendRow(uint32_t *dest, const uint32_t *source, int count, const TChannelWeights &weights)
{
#if defined(__SSE2__)
    BlendRowSse2(dest, source, count, weights);
#else
    BlendRowPlain(dest, source, count, weights);
#endif
}

// Byte by byte in memory order, as the vector form unpacks them.
void BlendRowPlain(uint32_t *dest, const uint32_t *source, int count, const TChannelWeights &weights)
{
    // For example, destination byte 100, source byte 200 and weight 128 give (100 × 128 + 200 ×
    // 128) >> 8 = 150.
    auto *d = reinterpret_cast<uint8_t *>(dest);
    const auto *s = reinterpret_cast<const uint8_t *>(source);
    for (int x = 0; x < count; ++x, d += 4, s += 4)
        for (int k = 0; k < 4; ++k)
            d[k] = uint8_t((d[k] * (256 - weights.w[k]) + s[k] * weights.w[k]) >> 8);
}

#if defined(__SSE2__)
// Two pixels per 16-bit half of an SSE2 register: d * keep + s * weight is at
// most 255 * 256, so the sum fits an unsigned 16-bit lane and the shift is
// exact.
void BlendRowSse2(uint32_t *dest, const uint32_t *source, int count, const TChannelWeights &weights)
{
    // The four weights appear twice because each 16-bit half of the register holds two unpacked
    // pixels.
    const __m128i weight = _mm_setr_epi16(short(weights.w[0]), short(weights.w[1]), short(weights.w[2]),
                                          short(weights.w[3]), short(weights.w[0]), short(weights.w[1]),
                                          short(weights.w[2]), short(weights.w[3]));
    const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(256), weight);
    const __m128i zero = _mm_setzero_si128();
    auto blend = [&](__m128i d, __m128i s) {
        const __m128i low = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), keep),
                                                         _mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), weight)),
                                           8);
        const __m128i high = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), keep),
                                                          _mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), weight)),
                                            8);
        // Every lane is already 0..255 after the shift, so the saturating pack only narrows.
        return _mm_packus_epi16(low, high);
    };
    int x = 0;
    // Four pixels per pass, with unaligned loads and stores, so the rows need no particular
    // alignment.
    for (; x + 4 <= count; x += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(dest + x));
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i *>(source + x));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dest + x), blend(d, s));
    }
    if (x < count) {
        // The last one to three pixels go through zeroed 4-pixel buffers, so the full-width load
        // never reads past the rows, and only the real pixels are written back.
        uint32_t d[4] = {}, s[4] = {};
        for (int i = 0; x + i < count; ++i) {
            d[i] = dest[x + i];
            s[i] = source[x + i];
        }
        uint32_t out[4];
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out),
                         blend(_mm_loadu_si128(reinterpret_cast<const __m128i *>(d)),
                               _mm_loadu_si128(reinterpret_cast<const __m128i *>(s))));
        for (int i = 0; x + i < count; ++i)
            dest[x + i] = out[i];
    }
}
#endif
