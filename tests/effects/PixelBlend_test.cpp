#include "effects/PixelBlend.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

// The plain form against the vector one: rows of every length up to a few
// vector widths (so every tail), weights at both ends and in between, bytes
// at 0 and 255, and nothing written past the row.
TEST(BlendRowForms, PlainAndVectorGiveTheSameBytes)
{
#if !defined(__SSE2__)
    GTEST_SKIP() << "no vector form on this processor";
#else
    std::mt19937 random(19);
    const TChannelWeights weightsTable[] = {
        {{0, 0, 0, 0}},       {{256, 256, 256, 256}}, {{1, 255, 128, 0}},
        {{256, 0, 256, 0}},   {{255, 1, 2, 254}},     {{93, 170, 7, 256}},
    };
    for (const TChannelWeights &weights : weightsTable) {
        for (int count = 0; count <= 19; ++count) {
            const int guard = 5; // pixels past the row that must stay as they are
            std::vector<uint32_t> dest(size_t(count + guard)), source(size_t(count + guard));
            for (size_t i = 0; i < dest.size(); ++i) {
                const uint32_t extremes[] = {0u, 0xFFFFFFFFu, 0xFF00FF00u, 0x00FF00FFu, uint32_t(random())};
                dest[i] = extremes[random() % 5];
                source[i] = extremes[random() % 5];
            }
            std::vector<uint32_t> plain = dest, vector = dest;
            BlendRowPlain(plain.data(), source.data(), count, weights);
            BlendRowSse2(vector.data(), source.data(), count, weights);
            ASSERT_EQ(vector, plain) << count << " pixels, weights " << weights.w[0] << "," << weights.w[1] << ","
                                     << weights.w[2] << "," << weights.w[3];
            for (int i = count; i < count + guard; ++i)
                ASSERT_EQ(plain[size_t(i)], dest[size_t(i)]) << "past " << count << " pixels";
        }
    }
    // A long row of random weights and pixels.
    for (int pass = 0; pass < 20; ++pass) {
        TChannelWeights weights;
        for (uint16_t &w : weights.w)
            w = uint16_t(random() % 257);
        std::vector<uint32_t> dest(1027), source(1027);
        for (size_t i = 0; i < dest.size(); ++i) {
            dest[i] = uint32_t(random());
            source[i] = uint32_t(random());
        }
        std::vector<uint32_t> plain = dest, vector = dest;
        BlendRowPlain(plain.data(), source.data(), int(dest.size()), weights);
        BlendRowSse2(vector.data(), source.data(), int(dest.size()), weights);
        ASSERT_EQ(vector, plain) << "pass " << pass;
    }
#endif
}
