/*
 * Checks MulDiv, which computes a*b/c on a wider product and rounds halves away from zero. It
 * returns -1 for a zero divisor or a result outside int range.
 */
#include "common/MulDiv.h"

#include <gtest/gtest.h>

#include <climits>

TEST(MulDiv, RoundsHalvesAwayFromZeroWithAWideProduct)
{
    struct Case { int a, b, c, expected; };
    const Case cases[] = {
        {49, 1, 100, 0},   {50, 1, 100, 1},    {-50, 1, 100, -1},  {50, -1, 100, -1},
        {-50, -1, 100, 1}, {5, 1, -2, -3},     {7, 3, 2, 11},      {1, 1, 3, 0},
        {2, 1, 3, 1},      {100000, 100000, 100000, 100000},       // product above 32 bits
        {INT_MAX, 2, 2, INT_MAX}, {INT_MIN, 1, 1, INT_MIN},
        {1, 1, 0, -1},     {INT_MAX, 4, 1, -1},                      // zero divisor, overflow
    };
    // For example, 7*3/2 is 10.5 and becomes 11, while 5*1/-2 is -2.5 and becomes -3.
    for (const Case &c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << " " << c.b << " " << c.c;
}
