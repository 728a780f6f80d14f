#pragma once

// How the styles of the effect table are expected to behave, for the table
// tests and the contact sheet. Whoever builds a style updates these lists.

#include <set>

// Styles that still draw the new picture whole (none: all 176 are built).
inline const std::set<int> kNotYetBuilt = {};

// Styles that move or scale the new picture, so its pixels appear away from
// their own place (slides, expands, build-ups; the pivots draw it turned about
// a corner, the pushes bring in its far part).
inline const std::set<int> kMovesPixels = {1,   2,   3,   4,   7,   8,   9,   10,  13,  16,  17,  18,
                                           19,  20,  21,  24,  25,  26,  27,  30,  33,  34,  35,  36,
                                           37,  38,  39,  40,  41,  42,  47,  48,  49,  50,  51,  52,
                                           56,  57,  120, 121, 122, 123, 129, 130, 131, 132, 133, 134,
                                           135, 136};

// Styles that move or squeeze the old image aside, so its pixels too appear
// away from their own place (pushes and slide-outs).
inline const std::set<int> kMovesOldImage = {129, 130, 131, 132, 133, 134, 135, 136, 173, 174, 175, 176};

// Styles that change colours: the unroll styles shade the roll. Near the end
// of styles 15 and 32 the roll's outermost line would come from outside the
// picture; it keeps the old image there and is shaded with the rest. Fade (119)
// and channel mix (172) mix the two pictures' colours in every pixel; pixelate
// (168) blends them around the middle of the show and magnifies blocks.
inline const std::set<int> kChangesColours = {14, 15, 31, 32, 119, 168, 172};

// Styles whose share of new-picture pixels may fall from one step to the
// next:
// - uneven shreds (65-68, 76-79, 100-109) and speckles (124-127) draw their
//   ragged front afresh every frame, so in a show it flickers back and forth;
// - uneven blinds (139-142) and the rectangles' blinds (146-149) use the
//   extent itself as their period, so every slat jumps as the extent grows;
// - the rotating shapes (150-152) turn, so the pixel grid under their edges
//   changes every frame, and the spiral rectangle circles partly off the frame;
// - on an odd width or height the shrinking window of styles 85 and 166
//   ((X - cx) to (3cx - X)) turns inside out in the last percents, once X
//   passes 2cx = W - 1, and a small window of the old picture shows again.
inline const std::set<int> kShareMayFall = {65,  66,  67,  68,  76,  77,  78,  79,  85,  100, 101, 102, 103,
                                            104, 105, 106, 107, 108, 109, 124, 125, 126, 127, 139, 140, 141,
                                            142, 146, 147, 148, 149, 150, 151, 152, 166};

inline std::set<int> BuiltStyles()
{
    std::set<int> styles;
    for (int s = 1; s <= 176; ++s)
        if (!kNotYetBuilt.count(s))
            styles.insert(s);
    return styles;
}
