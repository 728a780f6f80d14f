#pragma once

#include <concepts>
#include <cstdint>

// A number in the 80-bit extended precision of the x87 (a 64-bit
// significand), in which the program takes a few products and quotients of
// sizes, ratios and durations. long double has that format on x86 only (on
// arm64 it has a 113-bit significand, which rounds some of those results
// otherwise), so the arithmetic is done in integers here and comes out the
// same on every processor. Finite values only; the exponent has no bound,
// which no product or quotient of the doubles and integers used can reach.
class TExtended {
public:
    TExtended() = default; // zero
    explicit TExtended(std::signed_integral auto value) : TExtended(FromInteger(value)) {}
    explicit TExtended(double value); // finite
    // significand × 2^exponent, for constants; the significand has its top bit set (or is 0).
    static TExtended FromParts(bool negative, uint64_t significand, int exponent);

    // Rounded to the nearest, halves to even, as the x87 rounds.
    friend TExtended operator*(const TExtended &a, const TExtended &b);
    friend TExtended operator/(const TExtended &a, const TExtended &b); // b is not zero

    // The nearest double, halves to even; inside double's normal range.
    double toDouble() const;
    // The nearest integer, halves to even; beyond int64's range, its nearest end.
    int64_t roundedHalfEven() const;
    // Toward zero; beyond int64's range, its nearest end.
    int64_t truncated() const;

    bool negative() const { return negative_; }
    uint64_t significand() const { return significand_; }
    int exponent() const { return exponent_; }

private:
    static TExtended FromInteger(int64_t value);

    bool negative_ = false;
    uint64_t significand_ = 0; // top bit set, or 0 for zero
    int exponent_ = 0;         // the value is significand × 2^exponent
};
