#pragma once

// How the styles of the effect table are expected to behave, for the table
// tests and the contact sheet. Whoever builds a style updates these lists.

#include <set>

// Styles that still draw the new picture whole.
inline const std::set<int> kNotYetBuilt = [] {
    std::set<int> s;
    for (int style = 58; style <= 176; ++style)
        s.insert(style);
    return s;
}();

// Styles that move or scale the new picture, so its pixels appear away from
// their own place (slides, expands, build-ups).
inline const std::set<int> kMovesPixels = {1,  2,  3,  4,  7,  8,  9,  10, 13, 16, 17, 18, 19,
                                           20, 21, 24, 25, 26, 27, 30, 33, 34, 35, 36, 37, 38,
                                           39, 40, 41, 42, 47, 48, 49, 50, 51, 52, 56, 57};

// Styles that change colours: the unroll styles shade the roll. Near the end
// of styles 15 and 32 the roll's outermost line would come from outside the
// picture; it keeps the old image there and is shaded with the rest.
inline const std::set<int> kChangesColours = {14, 15, 31, 32};

// Styles whose share of new-picture pixels may fall from one step to the
// next (none among the built ones yet).
inline const std::set<int> kShareMayFall = {};

inline std::set<int> BuiltStyles()
{
    std::set<int> styles;
    for (int s = 1; s <= 176; ++s)
        if (!kNotYetBuilt.count(s))
            styles.insert(s);
    return styles;
}
