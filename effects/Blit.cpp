/*
 * Copies and stretches blocks of 4-byte pixels between QImages, optionally through a TRegion clip
 * kept as row bands of x spans. Both routines first reduce the target rectangle to pixels whose
 * source lies in src and whose target lies in dst. When src shares dst's buffer they read from a
 * snapshot, so overlapping moves see the original pixels. They then walk rows top to bottom with
 * ClipRows and write each run the clip lets through.
 */
#include "effects/Blit.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Walks a clip region's bands for rows visited top to bottom.
class ClipRows {
public:
    // Holds a reference to the region's bands, so the region must outlive the walker; the index
    // only moves forward, so rows must be asked for in increasing order.
    explicit ClipRows(const TRegion &region) : bands_(region.bands()) {}

    // The spans of row y, or null when the row holds none.
    const std::vector<int> *spansAt(int y)
    {
        // Skips bands that end at or above y, since Bottom is exclusive.
        while (index_ < bands_.size() && bands_[index_].Bottom <= y)
            ++index_;
        if (index_ == bands_.size() || bands_[index_].Top > y)
            return nullptr;
        return &bands_[index_].Spans;
    }

private:
    const std::vector<TRegion::Band> &bands_;
    size_t index_ = 0;
};

// Calls fn(a, b) for every run [a, b) of [x0, x1) that the clip lets through.
template <typename Fn>
void ForEachRun(const std::vector<int> *spans, int x0, int x1, Fn fn)
{
    // No span list means no clip, and the whole run passes.
    if (!spans) {
        fn(x0, x1);
        return;
    }
    for (size_t i = 0; i < spans->size(); i += 2) {
        const int a = std::max(x0, (*spans)[i]);
        const int b = std::min(x1, (*spans)[i + 1]);
        if (a < b)
            fn(a, b);
        // The loop stops once a span reaches x1, since spans are taken to lie left to right.
        if ((*spans)[i + 1] >= x1)
            break;
    }
}

// An empty region that lets ClipRows be built when there is no clip; it is never queried then.
const TRegion &NoClip()
{
    static const TRegion none;
    return none;
}

// Shared pixel memory means that writing dst would change what src reads.
bool SameBuffer(const QImage &a, const QImage &b) { return !a.isNull() && a.constBits() == b.constBits(); }

} // namespace

void CopyBlock(QImage &dst, int x, int y, int w, int h, const QImage &src, int sx, int sy, const TRegion *clip)
{
    if (w <= 0 || h <= 0 || dst.isNull() || src.isNull())
        return;
    if (clip && clip->isEmpty())
        return;
    // Target rectangle whose source lies inside src, clipped to dst.
    const int64_t x0 = std::max<int64_t>({x, 0, int64_t(x) - sx});
    // Bounds are worked out in 64 bits so that x + w and x - sx cannot overflow: with x 10, w 50,
    // sx -5 and both images 40 wide, x0 is 15 and x1 is 40.
    const int64_t x1 = std::min<int64_t>({int64_t(x) + w, dst.width(), int64_t(x) + src.width() - sx});
    const int64_t y0 = std::max<int64_t>({y, 0, int64_t(y) - sy});
    const int64_t y1 = std::min<int64_t>({int64_t(y) + h, dst.height(), int64_t(y) + src.height() - sy});
    if (x0 >= x1 || y0 >= y1)
        return;
    const int ox = int(int64_t(sx) - x); // source x = target x + ox
    const int oy = int(int64_t(sy) - y);

    QImage snapshot;
    const QImage *from = &src;
    int fx = ox, fy = oy;
    if (SameBuffer(src, dst)) {
        // Only the needed source rectangle is copied; fx and fy then map target coordinates
        // straight into the snapshot, whose origin is target (x0, y0).
        snapshot = src.copy(int(x0 + ox), int(y0 + oy), int(x1 - x0), int(y1 - y0));
        from = &snapshot;
        fx = int(-x0);
        fy = int(-y0);
    }
    ClipRows rows(clip ? *clip : NoClip());
    for (int ty = int(y0); ty < int(y1); ++ty) {
        const std::vector<int> *spans = clip ? rows.spansAt(ty) : nullptr;
        if (clip && !spans)
            continue;
        auto *target = reinterpret_cast<uint32_t *>(dst.scanLine(ty));
        const auto *source = reinterpret_cast<const uint32_t *>(from->constScanLine(ty + fy));
        ForEachRun(spans, int(x0), int(x1), [&](int a, int b) {
            // Four bytes per pixel: both images must use 32-bit formats.
            std::memcpy(target + a, source + a + fx, size_t(b - a) * 4);
        });
    }
}

namespace {

// For each target index t in [lo, hi) of one axis: the source index, or -1
// when it lies outside 0..sourceSize-1.
struct AxisMap {
    int lo = 0, hi = 0; // target indices with a valid source
    std::vector<int> source;
};

// Nearest neighbour by pixel centres: target offset i reads source offset (2i+1)*sn/(2n). A
// negative extent counts target pixels leftwards from pos, and a negative source extent reads
// backwards from spos. For example, extent 4 with sextent 2 gives offsets 0, 0, 1, 1.
AxisMap MapAxis(int pos, int extent, int spos, int sextent, int targetSize, int sourceSize)
{
    AxisMap map;
    const int64_t n = extent > 0 ? extent : -int64_t(extent);
    const int64_t sn = sextent > 0 ? sextent : -int64_t(sextent);
    const int64_t first = extent > 0 ? pos : int64_t(pos) + extent + 1;
    const int64_t lo = std::max<int64_t>(first, 0);
    const int64_t hi = std::min<int64_t>(first + n, targetSize);
    if (lo >= hi)
        return map;
    std::vector<int> source(size_t(hi - lo));
    int64_t validLo = hi, validHi = lo;
    for (int64_t t = lo; t < hi; ++t) {
        const int64_t i = extent > 0 ? t - pos : int64_t(pos) - t;
        const int64_t f = (2 * i + 1) * sn / (2 * n);
        const int64_t s = sextent > 0 ? spos + f : spos - f;
        if (s >= 0 && s < sourceSize) {
            source[size_t(t - lo)] = int(s);
            validLo = std::min(validLo, t);
            validHi = std::max(validHi, t + 1);
        } else {
            source[size_t(t - lo)] = -1;
        }
    }
    if (validLo >= validHi)
        return map;
    // The mapping is monotone, so the valid indices are one run.
    map.lo = int(validLo);
    map.hi = int(validHi);
    map.source.assign(source.begin() + (validLo - lo), source.begin() + (validHi - lo));
    return map;
}

} // namespace

void StretchBlock(QImage &dst, int x, int y, int w, int h, const QImage &src, int sx, int sy, int sw, int sh,
                  const TRegion *clip)
{
    if (w == 0 || h == 0 || sw == 0 || sh == 0 || dst.isNull() || src.isNull())
        return;
    if (clip && clip->isEmpty())
        return;
    AxisMap cols = MapAxis(x, w, sx, sw, dst.width(), src.width());
    AxisMap rows = MapAxis(y, h, sy, sh, dst.height(), src.height());
    if (cols.lo >= cols.hi || rows.lo >= rows.hi)
        return;

    QImage snapshot;
    const QImage *from = &src;
    if (SameBuffer(src, dst)) {
        // Read the part of the source the map touches as it was on entry.
        const auto [cmin, cmax] = std::minmax_element(cols.source.begin(), cols.source.end());
        const auto [rmin, rmax] = std::minmax_element(rows.source.begin(), rows.source.end());
        const int cx = *cmin, cy = *rmin;
        // The snapshot is the smallest box holding every mapped source pixel, and both maps are
        // shifted to its origin.
        snapshot = src.copy(cx, cy, *cmax - cx + 1, *rmax - cy + 1);
        for (int &s : cols.source)
            s -= cx;
        for (int &s : rows.source)
            s -= cy;
        from = &snapshot;
    }
    const int *colSource = cols.source.data();
    ClipRows clipRows(clip ? *clip : NoClip());
    int lastSourceRow = -1;
    const uint32_t *lastRow = nullptr;
    for (int ty = rows.lo; ty < rows.hi; ++ty) {
        const std::vector<int> *spans = clip ? clipRows.spansAt(ty) : nullptr;
        if (clip && !spans)
            continue;
        const int sourceRow = rows.source[size_t(ty - rows.lo)];
        auto *target = reinterpret_cast<uint32_t *>(dst.scanLine(ty));
        // Only done without a clip, because a clipped row may have written just part of the
        // previous target row.
        if (!clip && sourceRow == lastSourceRow && lastRow) {
            // A magnified row repeats the target row just drawn.
            std::memcpy(target + cols.lo, lastRow + cols.lo, size_t(cols.hi - cols.lo) * 4);
            continue;
        }
        const auto *source = reinterpret_cast<const uint32_t *>(from->constScanLine(sourceRow));
        ForEachRun(spans, cols.lo, cols.hi, [&](int a, int b) {
            // Biased by cols.lo so that it can be indexed by target x directly.
            const int *map = colSource - cols.lo;
            for (int t = a; t < b; ++t)
                target[t] = source[map[t]];
        });
        lastSourceRow = sourceRow;
        lastRow = target;
    }
}

void RevealThrough(QImage &display, const QImage &image, const TRegion &region)
{
    if (region.isEmpty())
        return;
    // The block covers all of image at the origin; CopyBlock cuts it to the display.
    CopyBlock(display, 0, 0, image.width(), image.height(), image, 0, 0, &region);
}
