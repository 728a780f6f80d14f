#pragma once

#include <cstdint>

// How a true-colour picture is brought down to a palette: which palette, and
// how the difference to the wanted colours is spread.
enum TGIFPaletteReduction : uint8_t {
    prNone, prSystem20, prHalftone256, prSystemGray4, prMonochrome,
    prGray256, prWebSafe216, prOctree, prOctreeSystem, prCustomPalette
};
enum TGIFDitherKind : uint8_t { dkNearest, dkFloydSteinberg, dkStucki, dkSierra, dkJaJuNi, dkSteveArche, dkBurkes };
