#pragma once

#include <cstdint>

// The draws of the random pixel styles (dissolve, random rows and columns):
// LocalRandom's sequence handed out in runs, and the copy of the pixels whose
// draw came out below a limit. Both come in two forms with the same results:
// the plain one builds everywhere, the SSE2 one is what runs where the
// processor has it; the tests call both.

// The seeds LocalRandom goes through from a given seed.
class SeedRun {
public:
    explicit SeedRun(uint32_t seed) : seed_(seed) {}

    // out[0..n) = the next n seeds.
    void fill(uint32_t *out, int n);

    // floor(seed * 100 / 2^32) < percent, as LocalRandom::next(100) < percent,
    // holds exactly when seed < Limit(percent) (up to 2^32).
    static uint64_t Limit(int percent);

    // out[0..n) = the n seeds that follow `seed`.
    static void FillPlain(uint32_t seed, uint32_t *out, int n);
#if defined(__SSE2__)
    static void FillSse2(uint32_t seed, uint32_t *out, int n);
#endif

private:
    uint32_t seed_;
};

// d[x] = s[x] for the x in [0, n) where draws[x] < limit (limit up to 2^32).
void TakeDrawn(uint32_t *d, const uint32_t *s, const uint32_t *draws, int n, uint64_t limit);
void TakeDrawnPlain(uint32_t *d, const uint32_t *s, const uint32_t *draws, int n, uint64_t limit);
#if defined(__SSE2__)
void TakeDrawnSse2(uint32_t *d, const uint32_t *s, const uint32_t *draws, int n, uint64_t limit);
#endif
