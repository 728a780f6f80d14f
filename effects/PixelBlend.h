#pragma once

#include <cstdint>

// Per-channel weighted blend of 32-bit pixel rows, the inner loop of the
// fades and blends: every byte k of a pixel becomes
//   (d * (256 - w[k]) + s * w[k]) >> 8,
// which equals d + floor((s - d) * w[k] / 256). Weights are 0..256; weight 0
// keeps the destination's byte, 256 takes the source's.
struct TChannelWeights {
    uint16_t w[4]; // blue, green, red, fourth byte
};

void BlendRow(uint32_t *dest, const uint32_t *source, int count, const TChannelWeights &weights);

// BlendRow's two forms, which give the same bytes: the plain one builds
// everywhere, the SSE2 one is what BlendRow runs where the processor has it.
void BlendRowPlain(uint32_t *dest, const uint32_t *source, int count, const TChannelWeights &weights);
#if defined(__SSE2__)
void BlendRowSse2(uint32_t *dest, const uint32_t *source, int count, const TChannelWeights &weights);
#endif
