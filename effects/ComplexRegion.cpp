/*
 * Grows the rectangle block kGrowth slots at a time and keeps a running bounding box as rectangles
 * arrive. The region header is written only when CreateRegion turns the block into a region. Clear
 * returns the object to the state it has after construction.
 */
#include "effects/ComplexRegion.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

constexpr size_t kHeaderSize = 32;

void Put32(uint8_t *at, int32_t value) { std::memcpy(at, &value, 4); }

} // namespace

void TComplexRegion::Clear()
{
    buffer_.clear();
    buffer_.shrink_to_fit();
    capacity_ = 0;
    count_ = 0;
    // Inverted bounds, so the first AddRect's min and max calls yield exactly that rectangle's
    // edges.
    bounds_ = {INT_MAX, INT_MAX, -INT_MAX, -INT_MAX};
}

void TComplexRegion::AddRect(int left, int top, int right, int bottom)
{
    if (count_ == capacity_) {
        capacity_ += kGrowth;
        buffer_.resize(36 + 16 * size_t(capacity_));
    }
    uint8_t *slot = buffer_.data() + kHeaderSize + 16 * size_t(count_);
    Put32(slot, left);
    Put32(slot + 4, top);
    Put32(slot + 8, right);
    Put32(slot + 12, bottom);
    ++count_;
    bounds_.Left = std::min(bounds_.Left, left);
    bounds_.Top = std::min(bounds_.Top, top);
    bounds_.Right = std::max(bounds_.Right, right);
    bounds_.Bottom = std::max(bounds_.Bottom, bottom);
}

TRegion TComplexRegion::CreateRegion()
{
    if (buffer_.empty())
        return {};
    uint8_t *head = buffer_.data();
    Put32(head, 32);
    Put32(head + 4, 1);
    Put32(head + 8, count_);
    Put32(head + 12, 16);
    Put32(head + 16, bounds_.Left);
    Put32(head + 20, bounds_.Top);
    Put32(head + 24, bounds_.Right);
    Put32(head + 28, bounds_.Bottom);
    // The rectangles are copied out of the byte block into typed rectangles before the region is
    // built.
    std::vector<TRect> rects(static_cast<size_t>(count_));
    std::memcpy(rects.data(), head + kHeaderSize, 16 * size_t(count_));
    return TRegion::FromRects(rects);
}
