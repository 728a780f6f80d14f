#pragma once

#include <cstdint>

// a × b / c as Windows computes it: the product is taken in 64 bits and the
// quotient rounded to the nearest integer, halves away from zero. A zero
// divisor or a result outside 32 bits gives -1.
inline int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const int64_t product = int64_t(a) * int64_t(b);
    const bool negative = (product < 0) != (c < 0);
    const uint64_t magnitude = product < 0 ? uint64_t(-product) : uint64_t(product);
    const uint64_t divisor = c < 0 ? uint64_t(-int64_t(c)) : uint64_t(c);
    const uint64_t rounded = (magnitude + divisor / 2) / divisor;
    if (rounded > (negative ? uint64_t(INT32_MAX) + 1 : uint64_t(INT32_MAX)))
        return -1;
    return negative ? int(-int64_t(rounded)) : int(rounded);
}
