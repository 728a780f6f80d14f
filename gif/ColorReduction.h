#pragma once

#include "gif/Palettes.h"
#include "gif/ReductionKinds.h"

#include <QImage>

#include <cstdint>

// Reduces a picture to an 8-bit one with a 256-entry colour table (the
// palette's colours, then black), walking the rows serpentine through the
// ditherer of `dither`. `bits` (clamped to 1..8) sizes the palette of
// prOctree. prNone answers a 24-bit copy. Any other mode switches `source`
// itself to 24 bits (Format_BGR888).
//
// Answers a null image for an unknown mode or dither kind and for a palette
// without colours (prCustomPalette without one); the caller decides whether
// that is an error. A source without pixels raises "Invalid image dimensions".
QImage ReducePalette(QImage &source, int mode, int dither, int bits,
                     const LogicalPalette *customPalette = nullptr);
