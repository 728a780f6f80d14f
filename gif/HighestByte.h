#pragma once

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The highest of `count` bytes (0 when there are none), for the check that
// every pixel of a frame lies inside its colour table before any of it is
// coded. Two forms with the same answer: the plain one builds everywhere, the
// SSE2 one is what HighestByte runs where the processor has it; the tests
// call both.

inline uint8_t HighestBytePlain(const uint8_t *bytes, int64_t count)
{
    uint8_t highest = 0;
    for (int64_t i = 0; i < count; ++i)
        highest = std::max(highest, bytes[i]);
    return highest;
}

#if defined(__SSE2__)
inline uint8_t HighestByteSse2(const uint8_t *bytes, int64_t count)
{
    __m128i highest16 = _mm_setzero_si128();
    int64_t i = 0;
    for (; i + 16 <= count; i += 16)
        highest16 = _mm_max_epu8(highest16, _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i)));
    uint8_t lanes[16];
    _mm_storeu_si128(reinterpret_cast<__m128i *>(lanes), highest16);
    uint8_t highest = 0;
    for (const uint8_t lane : lanes)
        highest = std::max(highest, lane);
    return std::max(highest, HighestBytePlain(bytes + i, count - i));
}
#endif

inline uint8_t HighestByte(const uint8_t *bytes, int64_t count)
{
#if defined(__SSE2__)
    return HighestByteSse2(bytes, count);
#else
    return HighestBytePlain(bytes, count);
#endif
}
