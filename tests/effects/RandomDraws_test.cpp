#include "common/Random.h"
#include "effects/RandomDraws.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// Both forms of a run of seeds against LocalRandom's own chain, for runs
// shorter than, equal to and longer than the lanes, with tails of every
// length, and nothing written past the run.
TEST(RandomDrawForms, SeedRunsFollowTheGeneratorsChain)
{
#if !defined(__SSE2__)
    GTEST_SKIP() << "no vector form on this processor";
#else
    using Fill = void (*)(uint32_t, uint32_t *, int);
    const struct {
        const char *name;
        Fill fill;
    } forms[] = {{"plain", SeedRun::FillPlain}, {"SSE2", SeedRun::FillSse2}};
    for (const uint32_t seed : {0u, 1u, 4242u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        for (const int n : {0, 1, 2, 15, 16, 17, 31, 32, 33, 47, 100, 1001}) {
            std::vector<uint32_t> expected;
            LocalRandom random(seed);
            for (int i = 0; i < n; ++i) {
                random.next(1);
                expected.push_back(random.seed());
            }
            for (const auto &form : forms) {
                std::vector<uint32_t> out(size_t(n) + 3, 0xDEADBEEFu);
                form.fill(seed, out.data(), n);
                ASSERT_EQ(std::vector<uint32_t>(out.begin(), out.begin() + n), expected)
                    << form.name << ", " << n << " seeds after " << seed;
                ASSERT_EQ(out[size_t(n)], 0xDEADBEEFu) << form.name << " wrote past " << n << " seeds";
            }
        }
    }
#endif
}

// Both forms of the copy of the drawn pixels: draws on both sides of each
// limit and of 2^31 (where a signed comparison would go wrong), the limits of
// 0 %, 100 % and in between, and rows of every tail length.
TEST(RandomDrawForms, DrawnPixelsAreTheSame)
{
#if !defined(__SSE2__)
    GTEST_SKIP() << "no vector form on this processor";
#else
    const uint64_t limits[] = {0,           1,           0x7FFFFFFFu, 0x80000000u, 0x80000001u,
                               SeedRun::Limit(40),       0xFFFFFFFFu, uint64_t(1) << 32};
    for (const uint64_t limit : limits) {
        const uint32_t around[] = {0u,
                                   1u,
                                   uint32_t(limit - 1),
                                   uint32_t(limit),
                                   uint32_t(limit + 1),
                                   0x7FFFFFFFu,
                                   0x80000000u,
                                   0x80000001u,
                                   0xFFFFFFFFu};
        for (int n = 0; n <= 37; ++n) {
            std::vector<uint32_t> draws(size_t(n) + 4), source(size_t(n) + 4), dest(size_t(n) + 4);
            for (size_t i = 0; i < draws.size(); ++i) {
                draws[i] = around[(i * 5 + size_t(n)) % std::size(around)];
                source[i] = 0x01000000u + uint32_t(i);
                dest[i] = 0x02000000u + uint32_t(i);
            }
            std::vector<uint32_t> plain = dest, vector = dest;
            TakeDrawnPlain(plain.data(), source.data(), draws.data(), n, limit);
            TakeDrawnSse2(vector.data(), source.data(), draws.data(), n, limit);
            ASSERT_EQ(vector, plain) << n << " pixels below " << limit;
            for (size_t i = size_t(n); i < dest.size(); ++i)
                ASSERT_EQ(plain[i], dest[i]) << "past " << n << " pixels";
        }
    }
#endif
}
