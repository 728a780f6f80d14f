#pragma once

#include "effects/Region.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Collects rectangles into a rectangle-list block and turns them into one
// region in a single step. The block has the layout of a region data record:
//   offset 0  header size (32)        offset 4  type (1 = rectangles)
//   offset 8  rectangle count         offset 12 region size (16)
//   offset 16 bounds (Left, Top, Right, Bottom)
//   offset 32 the rectangles, 16 bytes each (Left, Top, Right, Bottom)
// all 32-bit signed, little-endian; the block always holds
// 36 + 16 x capacity bytes. The header is filled by CreateRegion.
class TComplexRegion {
public:
    static constexpr int kGrowth = 500;

    TComplexRegion() { Clear(); }
    TComplexRegion(const TComplexRegion &) = delete;
    TComplexRegion &operator=(const TComplexRegion &) = delete;

    void Clear();
    // Stores the rectangle as given; empty and inverted ones cover nothing.
    void AddRect(int left, int top, int right, int bottom);
    // The union of the rectangles; empty when none was ever added.
    TRegion CreateRegion();

    int Capacity() const { return capacity_; }
    int Count() const { return count_; }
    TRect Bounds() const { return bounds_; }
    // The block (null while nothing was added).
    const uint8_t *Data() const { return buffer_.empty() ? nullptr : buffer_.data(); }
    size_t DataSize() const { return buffer_.size(); }

private:
    std::vector<uint8_t> buffer_;
    int capacity_ = 0;
    int count_ = 0;
    TRect bounds_;
};
