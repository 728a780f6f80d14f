#pragma once

#include <cstdint>

// The process-wide pseudo-random generator. Guarded, so any thread may draw
// from it; code on worker threads should rather take a generator of its own
// (LocalRandom) seeded from this one, so results stay reproducible.

// Seeds from the clock.
void Randomize();
// Uniform in 0..n-1; Random(0) (or a negative n) is 0.
int Random(int n);
// The seed, for code that must swap it and put it back.
uint32_t RandSeed();
void SetRandSeed(uint32_t seed);

// A small generator of the same kind, not shared between threads.
class LocalRandom {
public:
    explicit LocalRandom(uint32_t seed) : seed_(seed) {}
    int next(int n);
    uint32_t seed() const { return seed_; }
    void setSeed(uint32_t seed) { seed_ = seed; }

private:
    uint32_t seed_;
};
