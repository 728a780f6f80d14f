/*
 * One process-wide LocalRandom behind a mutex backs Random, RandSeed and SetRandSeed. Randomize
 * mixes two clocks and folds the 64 bits into a 32-bit seed.
 */
#include "common/Random.h"

#include <chrono>
#include <mutex>

namespace {
std::mutex generatorLock;
LocalRandom generator(0);
} // namespace

int LocalRandom::next(int n)
{
    // Linear congruential step; the high 32 bits of seed * n give 0..n-1.
    seed_ = seed_ * 134775813u + 1u;
    // The seed still advances when n <= 0, so such calls use up a step of the sequence.
    if (n <= 0)
        return 0;
    return static_cast<int>((static_cast<uint64_t>(seed_) * static_cast<uint64_t>(n)) >> 32);
}

void Randomize()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count()
                   ^ std::chrono::system_clock::now().time_since_epoch().count();
    SetRandSeed(static_cast<uint32_t>(now ^ (now >> 32)));
}

int Random(int n)
{
    std::lock_guard lock(generatorLock);
    return generator.next(n);
}

uint32_t RandSeed()
{
    std::lock_guard lock(generatorLock);
    return generator.seed();
}

void SetRandSeed(uint32_t seed)
{
    std::lock_guard lock(generatorLock);
    generator.setSeed(seed);
}
