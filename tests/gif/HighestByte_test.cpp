#include "gif/HighestByte.h"

#include <gtest/gtest.h>

#include <vector>

// The plain form against the vector one: every length up to a few vector
// widths, the highest byte at every place (so at the start, inside a full
// vector and in the tail), values on both sides of the signed boundary, and
// blocks that do not start on a vector boundary.
TEST(HighestByteForms, PlainAndVectorAgreeEverywhere)
{
#if !defined(__SSE2__)
    GTEST_SKIP() << "no vector form on this processor";
#else
    std::vector<uint8_t> buffer(64 + 16);
    for (const uint8_t highest : {uint8_t(1), uint8_t(127), uint8_t(128), uint8_t(200), uint8_t(255)}) {
        for (const int offset : {0, 1, 7, 15}) {
            for (int count = 1; count <= 64; ++count) {
                for (int at = 0; at < count; ++at) {
                    uint8_t *bytes = buffer.data() + offset;
                    for (int i = 0; i < count; ++i)
                        bytes[i] = uint8_t((i * 37 + 11) % highest); // all below `highest`
                    bytes[at] = highest;
                    const uint8_t plain = HighestBytePlain(bytes, count);
                    ASSERT_EQ(plain, highest) << count << " bytes, highest at " << at;
                    ASSERT_EQ(HighestByteSse2(bytes, count), plain)
                        << count << " bytes from offset " << offset << ", " << int(highest) << " at " << at;
                }
            }
        }
    }
    const std::vector<uint8_t> zeros(40, 0);
    for (const int count : {0, 1, 16, 33})
        EXPECT_EQ(HighestByteSse2(zeros.data(), count), HighestBytePlain(zeros.data(), count)) << count;
    EXPECT_EQ(HighestByteSse2(nullptr, 0), 0);
#endif
}
