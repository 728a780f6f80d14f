#include "common/ExtendedPrecision.h"

#include <bit>
#include <cmath>
#include <limits>

namespace {

using uint128 = unsigned __int128;

int BitLength(uint128 v)
{
    const auto high = uint64_t(v >> 64);
    return high ? 128 - std::countl_zero(high) : 64 - std::countl_zero(uint64_t(v));
}

// Whether dropping `rest` (out of 2 × half, with more non-zero bits below it
// when `sticky`) rounds the kept part up: above the half, or on it with an odd
// kept part.
bool RoundsUp(uint128 rest, uint128 half, bool sticky, bool odd)
{
    return rest > half || (rest == half && (sticky || odd));
}

// A magnitude in int64's range with the sign, or the range's nearest end.
int64_t Signed(bool negative, uint64_t magnitude)
{
    constexpr uint64_t top = uint64_t(std::numeric_limits<int64_t>::max());
    if (negative)
        return magnitude > top ? std::numeric_limits<int64_t>::min() : -int64_t(magnitude);
    return magnitude > top ? std::numeric_limits<int64_t>::max() : int64_t(magnitude);
}

// m × 2^exponent (plus less than one unit of m when `sticky`), rounded to 64 significant bits.
TExtended Rounded(bool negative, uint128 m, int exponent, bool sticky = false)
{
    if (m == 0)
        return {};
    const int bits = BitLength(m);
    if (bits <= 64)
        return TExtended::FromParts(negative, uint64_t(m) << (64 - bits), exponent - (64 - bits));
    const int drop = bits - 64;
    uint128 kept = m >> drop;
    const uint128 rest = m & ((uint128(1) << drop) - 1);
    if (RoundsUp(rest, uint128(1) << (drop - 1), sticky, kept & 1))
        ++kept;
    exponent += drop;
    if (kept >> 64) { // rounded up to 2^64
        kept >>= 1;
        ++exponent;
    }
    return TExtended::FromParts(negative, uint64_t(kept), exponent);
}

} // namespace

TExtended TExtended::FromParts(bool negative, uint64_t significand, int exponent)
{
    TExtended x;
    if (significand) {
        x.negative_ = negative;
        x.significand_ = significand;
        x.exponent_ = exponent;
    }
    return x;
}

TExtended TExtended::FromInteger(int64_t value)
{
    const uint64_t magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
    return Rounded(value < 0, magnitude, 0);
}

TExtended::TExtended(double value)
{
    int exponent = 0;
    const double fraction = std::frexp(value, &exponent); // in [0.5, 1): exact in 53 of 64 bits
    *this = FromParts(value < 0, uint64_t(std::ldexp(std::fabs(fraction), 64)), exponent - 64);
}

TExtended operator*(const TExtended &a, const TExtended &b)
{
    return Rounded(a.negative_ != b.negative_, uint128(a.significand_) * b.significand_, a.exponent_ + b.exponent_);
}

TExtended operator/(const TExtended &a, const TExtended &b)
{
    // 65 or 66 quotient bits, the remainder telling whether anything is left below.
    const uint128 numerator = uint128(a.significand_) << 64;
    uint128 quotient = numerator / b.significand_;
    uint128 remainder = numerator % b.significand_;
    quotient <<= 1;
    remainder <<= 1;
    if (remainder >= b.significand_) {
        quotient |= 1;
        remainder -= b.significand_;
    }
    return Rounded(a.negative_ != b.negative_, quotient, a.exponent_ - b.exponent_ - 65, remainder != 0);
}

double TExtended::toDouble() const
{
    uint64_t kept = significand_ >> 11;
    if (RoundsUp(significand_ & 0x7FF, 0x400, false, kept & 1))
        ++kept; // 2^53 at most, still exact
    const double magnitude = std::ldexp(double(kept), exponent_ + 11);
    return negative_ ? -magnitude : magnitude;
}

int64_t TExtended::roundedHalfEven() const
{
    if (significand_ == 0)
        return 0;
    if (exponent_ >= 0) // at least 2^63
        return Signed(negative_, UINT64_MAX);
    const int shift = -exponent_;
    if (shift > 64) // below a half
        return 0;
    if (shift == 64) // in [0.5, 1): a half goes to 0
        return Signed(negative_, significand_ > (uint64_t(1) << 63) ? 1 : 0);
    uint64_t kept = significand_ >> shift;
    if (RoundsUp(significand_ & ((uint64_t(1) << shift) - 1), uint64_t(1) << (shift - 1), false, kept & 1))
        ++kept;
    return Signed(negative_, kept);
}

int64_t TExtended::truncated() const
{
    if (significand_ == 0)
        return 0;
    if (exponent_ >= 0)
        return Signed(negative_, UINT64_MAX);
    return Signed(negative_, -exponent_ >= 64 ? 0 : significand_ >> -exponent_);
}
