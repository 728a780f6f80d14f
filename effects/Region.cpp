/*
 * Implements the band form of TRegion: building from rectangles by a top-to-bottom sweep, queries
 * over the bands, and boolean operations. combined walks the band boundaries of both operands slab
 * by slab, and CombineSpans merges the two span lists inside each slab. AppendBand is the single
 * sink for new bands, used by FromRects, combined and RowBuilder alike. It drops empty bands and
 * joins a band to the one above when they touch and have equal spans. That keeps one
 * representation per pixel set, which operator== relies on.
 */
#include "effects/Region.h"

#include <algorithm>
#include <climits>

namespace {

// Merges two span lists under a boolean operation: walking the boundaries of
// both, a span of the result starts wherever the operation turns true.
template <typename Fn>
void CombineSpans(const std::vector<int> &a, const std::vector<int> &b, Fn inResult, std::vector<int> &out)
{
    // out is a buffer the caller reuses across slabs, so it is emptied before each merge.
    out.clear();
    size_t ia = 0, ib = 0;
    bool inA = false, inB = false, in = false;
    while (ia < a.size() || ib < b.size()) {
        // x is the smallest boundary not yet consumed; an exhausted list never wins the min.
        const int x = std::min(ia < a.size() ? a[ia] : INT_MAX, ib < b.size() ? b[ib] : INT_MAX);
        // Both lists are advanced past x before the operation is evaluated. With a = {0,5} and b =
        // {5,10} under Union, inA goes false and inB goes true at the same x = 5, so no boundary
        // is emitted and the result is {0,10} rather than two touching spans.
        while (ia < a.size() && a[ia] == x) {
            inA = !inA;
            ++ia;
        }
        while (ib < b.size() && b[ib] == x) {
            inB = !inB;
            ++ib;
        }
        // A boundary is emitted only when the result flips. Intersect of {0,10} and {5,15} is
        // traced like this: at 0 the result is still false; at 5 both are in, so 5 is pushed; at
        // 10 A ends, so 10 is pushed; at 15 nothing changes. The result is {5,10}.
        const bool now = inResult(inA, inB);
        if (now != in) {
            out.push_back(x);
            in = now;
        }
    }
}

// Empty span lists and zero-height bands are skipped. Example: addRow(3, {0,4}) then addRow(4,
// {0,4}) yields one band [3,5) instead of two.
void AppendBand(std::vector<TRegion::Band> &bands, int top, int bottom, const std::vector<int> &spans)
{
    if (spans.empty() || bottom <= top)
        return;
    // Joining only when the previous Bottom equals top keeps a gap row between equal bands visible
    // as a gap.
    if (!bands.empty() && bands.back().Bottom == top && bands.back().Spans == spans) {
        bands.back().Bottom = bottom;
        return;
    }
    bands.push_back({top, bottom, spans});
}

} // namespace

TRegion::TRegion(const TRect &rect)
{
    // An empty or inverted rectangle leaves the region empty, matching isEmpty().
    if (rect.Right > rect.Left && rect.Bottom > rect.Top)
        bands_.push_back({rect.Top, rect.Bottom, {rect.Left, rect.Right}});
}

TRegion TRegion::FromRects(const TRect *rects, size_t count)
{
    std::vector<TRect> valid;
    valid.reserve(count);
    std::vector<int> ys;
    ys.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        const TRect &r = rects[i];
        if (r.Right > r.Left && r.Bottom > r.Top) {
            valid.push_back(r);
            ys.push_back(r.Top);
            ys.push_back(r.Bottom);
        }
    }
    TRegion region;
    if (valid.empty())
        return region;
    // Sorting by Top lets `next` admit rectangles in one forward pass as the sweep moves down.
    std::sort(valid.begin(), valid.end(), [](const TRect &a, const TRect &b) { return a.Top < b.Top; });
    std::sort(ys.begin(), ys.end());
    // The distinct edges split the plane into slabs; inside each slab the set of covering
    // rectangles does not change.
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    // Sweep the bands between consecutive edges, keeping the rectangles that
    // cover the current band in order of their left edges, so each band's
    // runs come sorted.
    std::vector<const TRect *> active;
    std::vector<int> spans;
    size_t next = 0;
    for (size_t k = 0; k + 1 < ys.size(); ++k) {
        const int y0 = ys[k];
        const int y1 = ys[k + 1];
        // Rectangles that end at or above the slab top no longer cover it.
        std::erase_if(active, [y0](const TRect *r) { return r->Bottom <= y0; });
        // Every Top is one of the ys, so each rectangle is admitted exactly at the slab where it
        // starts.
        for (; next < valid.size() && valid[next].Top <= y0; ++next) {
            const TRect *added = &valid[next];
            // upper_bound keeps active sorted by Left, so the span merge below sees rectangles
            // left to right.
            active.insert(std::upper_bound(active.begin(), active.end(), added,
                                           [](const TRect *a, const TRect *b) { return a->Left < b->Left; }),
                          added);
        }
        if (active.empty())
            continue;
        spans.clear();
        for (const TRect *r : active) {
            // Because Lefts arrive in order, a rectangle starting at or before the last span end
            // overlaps or touches that span and extends it. [0,5) and [5,8) give {0,8}; [0,5) and
            // [7,9) give {0,5,7,9}.
            if (!spans.empty() && r->Left <= spans.back())
                spans.back() = std::max(spans.back(), r->Right);
            else
                spans.insert(spans.end(), {r->Left, r->Right});
        }
        // Stacked rectangles of equal width produce equal slabs, which AppendBand folds into one
        // band.
        AppendBand(region.bands_, y0, y1, spans);
    }
    return region;
}

TRect TRegion::bounds() const
{
    if (bands_.empty())
        return {};
    // Top and Bottom come from the first and last band because bands are sorted. Each band's
    // extremes are its first and last span values, so only those are scanned.
    TRect r{INT_MAX, bands_.front().Top, INT_MIN, bands_.back().Bottom};
    for (const Band &b : bands_) {
        r.Left = std::min(r.Left, b.Spans.front());
        r.Right = std::max(r.Right, b.Spans.back());
    }
    return r;
}

bool TRegion::contains(int x, int y) const
{
    for (const Band &b : bands_) {
        // Bands run top to bottom, so once y lies above the current band no later band can hold
        // it.
        if (y < b.Top)
            return false;
        if (y >= b.Bottom)
            continue;
        for (size_t i = 0; i < b.Spans.size(); i += 2)
            if (x >= b.Spans[i] && x < b.Spans[i + 1])
                return true;
        // Only one band covers a given row, so a miss in this band is final.
        return false;
    }
    return false;
}

int64_t TRegion::area() const
{
    int64_t total = 0;
    for (const Band &b : bands_) {
        int64_t width = 0;
        for (size_t i = 0; i < b.Spans.size(); i += 2)
            width += b.Spans[i + 1] - b.Spans[i];
        // The width is widened to int64 before multiplying by the height, so large regions do not
        // overflow int.
        total += width * (b.Bottom - b.Top);
    }
    return total;
}

TRegion TRegion::combined(const TRegion &other, Op op) const
{
    auto inResult = [op](bool a, bool b) {
        switch (op) {
        case Op::Union:
            return a || b;
        case Op::Intersect:
            return a && b;
        case Op::Xor:
            return a != b;
        case Op::Subtract:
            return a && !b;
        }
        return false;
    };
    const std::vector<Band> &A = bands_;
    const std::vector<Band> &B = other.bands_;
    const std::vector<int> none;
    std::vector<int> spans;
    TRegion result;
    size_t ia = 0, ib = 0;
    // The walk starts at the higher of the two first tops. If both regions are empty, y is INT_MAX
    // and the loop breaks on its first check.
    int y = std::min(A.empty() ? INT_MAX : A.front().Top, B.empty() ? INT_MAX : B.front().Top);
    for (;;) {
        while (ia < A.size() && A[ia].Bottom <= y)
            ++ia;
        while (ib < B.size() && B[ib].Bottom <= y)
            ++ib;
        if (ia == A.size() && ib == B.size())
            break;
        // When aIn is false, y lies in a gap above A's next band and A contributes nothing to this
        // slab.
        const bool aIn = ia < A.size() && A[ia].Top <= y;
        const bool bIn = ib < B.size() && B[ib].Top <= y;
        // next is the nearest change on either side (a current band's bottom or an upcoming band's
        // top), so both inputs stay fixed over [y, next).
        int next = INT_MAX;
        if (ia < A.size())
            next = std::min(next, aIn ? A[ia].Bottom : A[ia].Top);
        if (ib < B.size())
            next = std::min(next, bIn ? B[ib].Bottom : B[ib].Top);
        // Slabs where neither region has a band are skipped; y jumps over the gap.
        if (aIn || bIn) {
            // A region absent from the slab contributes an empty list. Subtract of A =
            // [0,10)x{0,10} and B = [5,15)x{2,4} is traced like this: slab [0,5) gives {0,10},
            // slab [5,10) gives {0,2,4,10}, and slab [10,15) gives an empty list, which AppendBand
            // drops.
            CombineSpans(aIn ? A[ia].Spans : none, bIn ? B[ib].Spans : none, inResult, spans);
            AppendBand(result.bands_, y, next, spans);
        }
        y = next;
    }
    return result;
}

TRegion TRegion::united(const TRegion &other) const
{
    // These shortcuts return a copy of the non-empty side without merging.
    if (other.isEmpty())
        return *this;
    if (isEmpty())
        return other;
    return combined(other, Op::Union);
}

TRegion TRegion::intersected(const TRegion &other) const
{
    if (isEmpty() || other.isEmpty())
        return {};
    return combined(other, Op::Intersect);
}

// There is no shortcut here; combined already treats an empty side as contributing no spans.
TRegion TRegion::xored(const TRegion &other) const { return combined(other, Op::Xor); }

TRegion TRegion::subtracted(const TRegion &other) const
{
    // Subtracting from an empty region, or subtracting an empty one, leaves this region as it is.
    if (isEmpty() || other.isEmpty())
        return *this;
    return combined(other, Op::Subtract);
}

TRegion TRegion::translated(int dx, int dy) const
{
    TRegion result = *this;
    // A uniform shift keeps the bands sorted and equal neighbours still equal, so the result is
    // already in canonical form.
    for (Band &b : result.bands_) {
        b.Top += dy;
        b.Bottom += dy;
        for (int &x : b.Spans)
            x += dx;
    }
    return result;
}

bool TRegion::operator==(const TRegion &other) const
{
    // Since each pixel set has one representation, comparing bands field by field decides set
    // equality.
    if (bands_.size() != other.bands_.size())
        return false;
    for (size_t i = 0; i < bands_.size(); ++i) {
        const Band &a = bands_[i];
        const Band &b = other.bands_[i];
        if (a.Top != b.Top || a.Bottom != b.Bottom || a.Spans != b.Spans)
            return false;
    }
    return true;
}

void TRegion::RowBuilder::addRows(int top, int bottom, const std::vector<int> &spans)
{
    // Consecutive calls with equal spans merge through AppendBand into one band.
    AppendBand(bands_, top, bottom, spans);
}

TRegion TRegion::RowBuilder::take()
{
    TRegion region;
    region.bands_ = std::move(bands_);
    // A moved-from vector is valid but unspecified; clearing it leaves the builder empty and ready
    // for the next region.
    bands_.clear();
    return region;
}
