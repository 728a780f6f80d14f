/*
 * Checks the strict text-to-number parsers and the float formatter. A failed parse returns false
 * and leaves the output variable as it was. Surrounding spaces, exponents on integers, decimal
 * commas, inf and nan are all rejected.
 */
#include "common/NumberText.h"

#include <gtest/gtest.h>

TEST(NumberText, IntegerTexts)
{
    struct Case { const char *text; bool ok; int value; };
    // Hex takes a leading $ or 0x and is read as a 32-bit pattern, so $FFFFFFFF gives -1. Leading
    // zeros are allowed, as $0000000010 gives 16, but a ninth significant digit fails.
    const Case cases[] = {
        {"0", true, 0},         {"-17", true, -17},       {"+5", true, 5},
        {"2147483647", true, 2147483647},                 {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},                         {"$7fffFFFF", true, 2147483647},
        {"$FFFFFFFF", true, -1}, {"$0000000010", true, 16}, {"$100000000", false, 0},
        {"-$10", true, -16},     {"0x1F", true, 31},       {"0X1f", true, 31},
        {"$", false, 0},         {"0x", false, 0},         {"", false, 0},
        {"-", false, 0},         {" 1", false, 0},         {"1 ", false, 0},
        {"1e3", false, 0},       {"$-1", false, 0},        {"x10", false, 0},
    };
    for (const Case &c : cases) {
        int value = 12345;
        EXPECT_EQ(TryStrToInt(std::string_view(c.text), value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 12345) << c.text;
    }
}

TEST(NumberText, FloatTextsAreLocaleFree)
{
    struct Case { const char *text; bool ok; double value; };
    const Case cases[] = {
        {"1.5", true, 1.5}, {"-2", true, -2},  {"+0.25", true, 0.25}, {"1E20", true, 1e20},
        {"1e+20", true, 1e20}, {"1,5", false, 0}, {"", false, 0},    {"inf", false, 0},
        {"nan", false, 0},  {"+-1", false, 0}, {"1.5x", false, 0},
    };
    for (const Case &c : cases) {
        double value = 7;
        EXPECT_EQ(TryStrToFloat(std::string_view(c.text), value), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(value, c.ok ? c.value : 7) << c.text;
    }
    // The formatter shows 15 significant digits with trailing zeros dropped, so 0.1 + 0.2 prints
    // as 0.3 and 1/3 as fifteen threes.
    EXPECT_EQ(FloatToText(0.1 + 0.2), "0.3");
    EXPECT_EQ(FloatToText(150), "150");
    EXPECT_EQ(FloatToText(1.0 / 3), "0.333333333333333");
}
