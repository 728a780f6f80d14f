#include "gif/ColorLookup.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

// Smallest and largest squared distance from a value to the levels lo..hi.
int nearestSquare(int value, int lo, int hi)
{
    const int d = value < lo ? lo - value : value > hi ? value - hi : 0;
    return d * d;
}

int farthestSquare(int value, int lo, int hi)
{
    const int d = std::max(std::abs(value - lo), std::abs(value - hi));
    return d * d;
}

} // namespace

TSlowColorLookup::TSlowColorLookup(const LogicalPalette &palette)
    : PaletteSize(static_cast<int>(std::min<qsizetype>(palette.size(), 256)))
{
    for (int i = 0; i < PaletteSize; ++i) {
        red_[i] = static_cast<uint8_t>(qRed(palette[i]));
        green_[i] = static_cast<uint8_t>(qGreen(palette[i]));
        blue_[i] = static_cast<uint8_t>(qBlue(palette[i]));
        bool seen = false;
        for (uint8_t j : distinct_)
            if (red_[j] == red_[i] && green_[j] == green_[i] && blue_[j] == blue_[i]) {
                seen = true;
                break;
            }
        if (!seen)
            distinct_.push_back(static_cast<uint8_t>(i));
    }
    if (PaletteSize == 0) {
        // Nothing to search: every colour answers entry 0, black.
        distinct_.push_back(0);
    }
    const int cells = CellsPerChannel * CellsPerChannel * CellsPerChannel;
    cellStart_.assign(cells, -1);
    cellCount_.assign(cells, 0);
}

void TSlowColorLookup::buildCell(int cell)
{
    const int step = 1 << CellShift;
    const int r0 = (cell >> (2 * CellBits)) * step;
    const int g0 = ((cell >> CellBits) & (CellsPerChannel - 1)) * step;
    const int b0 = (cell & (CellsPerChannel - 1)) * step;
    const int r1 = r0 + step - 1, g1 = g0 + step - 1, b1 = b0 + step - 1;

    // Every colour of the cell lies within `bound` of some entry, so an entry
    // that is farther than that from the whole cell can never be the nearest.
    int bound = INT_MAX;
    for (uint8_t i : distinct_) {
        const int far = farthestSquare(red_[i], r0, r1) + farthestSquare(green_[i], g0, g1)
                      + farthestSquare(blue_[i], b0, b1);
        bound = std::min(bound, far);
    }
    cellStart_[cell] = static_cast<int32_t>(candidates_.size());
    for (uint8_t i : distinct_) {
        const int near = nearestSquare(red_[i], r0, r1) + nearestSquare(green_[i], g0, g1)
                       + nearestSquare(blue_[i], b0, b1);
        if (near <= bound)
            candidates_.push_back(i);
    }
    cellCount_[cell] = static_cast<uint16_t>(candidates_.size() - cellStart_[cell]);
}
