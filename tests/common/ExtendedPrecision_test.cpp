#include "common/ExtendedPrecision.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>

// Results the x86 gives, where rounding the exact value (as a wider long
// double does) comes out one off: products just below a whole number or a
// half that 64 bits round onto it, and quotients whose rounding errors lean
// the other way.
TEST(ExtendedPrecision, KeepsTheX86ResultsWhereWiderPrecisionDiffers)
{
    const struct {
        int size, numerator, denominator;
        int64_t truncated, rounded;
    } products[] = {
        {2221, 2203, 2221, 2203, 2203}, // exactly 2202.999999999999999889
        {2287, 539, 2287, 539, 539},
        {2089, 2057, 4178, 1028, 1028}, // exactly 1028.500000000000000056
        {2121, 4217, 4242, 2108, 2108},
    };
    for (const auto &p : products) {
        const TExtended product = TExtended(p.size) * TExtended(double(p.numerator) / p.denominator);
        EXPECT_EQ(product.truncated(), p.truncated) << p.size << " × " << p.numerator << "/" << p.denominator;
        EXPECT_EQ(product.roundedHalfEven(), p.rounded) << p.size << " × " << p.numerator << "/" << p.denominator;
    }
    // Frames of a 30000/1001 video: microseconds / 10^6 × 30000 / 1001, exactly 61.5, 64.5 and 250.5.
    const struct {
        int64_t microseconds, frames;
    } counts[] = {{2052050, 61}, {2152150, 65}, {8358350, 250}};
    for (const auto &c : counts) {
        const TExtended seconds = TExtended(c.microseconds) / TExtended(1000000);
        EXPECT_EQ((seconds * TExtended(30000) / TExtended(1001)).roundedHalfEven(), c.frames)
            << c.microseconds;
    }
}

TEST(ExtendedPrecision, EndsOfTheRanges)
{
    EXPECT_EQ(TExtended().roundedHalfEven(), 0);
    EXPECT_EQ(TExtended(0.0).truncated(), 0);
    EXPECT_EQ(TExtended(INT64_MIN).truncated(), INT64_MIN);
    EXPECT_EQ(TExtended(INT64_MAX).roundedHalfEven(), INT64_MAX);
    EXPECT_EQ(TExtended(1e30).roundedHalfEven(), INT64_MAX);
    EXPECT_EQ(TExtended(-1e30).truncated(), INT64_MIN);
    EXPECT_EQ(TExtended(0.5).roundedHalfEven(), 0);
    EXPECT_EQ(TExtended(1.5).roundedHalfEven(), 2);
    EXPECT_EQ(TExtended(-2.5).roundedHalfEven(), -2);
    EXPECT_EQ(TExtended(0.75).roundedHalfEven(), 1);
    EXPECT_EQ(TExtended(-0.75).truncated(), 0);
    EXPECT_EQ(TExtended(1e-300).roundedHalfEven(), 0);
    EXPECT_EQ((TExtended(1) / TExtended(3)).toDouble(), 1.0 / 3);
    EXPECT_EQ((TExtended(-7) / TExtended(2)).roundedHalfEven(), -4);
    // 2^65 - 1 rounds up to 2^65, the carry leaving the 64 bits.
    const TExtended carried = TExtended(31) * TExtended(1190112520884487201);
    EXPECT_EQ(carried.toDouble(), 0x1p65);
    EXPECT_EQ((carried / TExtended(int64_t(1) << 62)).roundedHalfEven(), 8);
}

// Against the x86's own long double, on the operations the program takes:
// products of a size and a ratio, and quotients of whole numbers, rounded,
// truncated or brought back to double.
TEST(ExtendedPrecision, MatchesTheX87)
{
#if LDBL_MANT_DIG != 64
    GTEST_SKIP() << "long double is not the 80-bit format on this processor";
#else
    std::mt19937_64 random(80);
    for (int i = 0; i < 300000; ++i) {
        const int size = int(random() % 20000) + 1;
        const int target = int(random() % 20000) + 1;
        // Ratios meant to hit a whole number or a half, where rounding matters.
        const double ratio = i % 3 == 0 ? double(target) / size
                             : i % 3 == 1 ? (target + 0.5) / size
                                          : std::ldexp(double(random() >> 11), int(random() % 51) - 63); // below 2^40
        const long double product = static_cast<long double>(size) * static_cast<long double>(ratio);
        const TExtended emulated = TExtended(size) * TExtended(ratio);
        ASSERT_EQ(emulated.truncated(), static_cast<int64_t>(product)) << size << " × " << ratio;
        ASSERT_EQ(emulated.roundedHalfEven(), static_cast<int64_t>(std::nearbyintl(product))) << size << " × " << ratio;

        const int64_t micro = int64_t(random() % 100000000000ull) - (i % 7 == 0 ? 50000000000 : 0);
        const int num = int(random() % 200000) - (i % 11 == 0 ? 100000 : 0);
        const int den = int(random() % 10000) + 1;
        const long double frames = static_cast<long double>(micro) / 1000000.0L * num / den;
        const TExtended seconds = TExtended(micro) / TExtended(1000000);
        ASSERT_EQ((seconds * TExtended(num) / TExtended(den)).roundedHalfEven(),
                  static_cast<int64_t>(std::nearbyintl(frames)))
            << micro << " × " << num << " / " << den;
        ASSERT_EQ((TExtended(num) / TExtended(den)).toDouble(),
                  static_cast<double>(static_cast<long double>(num) / den))
            << num << " / " << den;
    }
#endif
}
