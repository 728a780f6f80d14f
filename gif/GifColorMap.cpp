/*
 * Keeps a GIF colour table in a fixed 256-entry RGB byte array with a count, a capacity that only
 * records a rounded size, and the sort flag. Entries are added, looked up, removed, loaded from Qt
 * palettes, BGR quads, a stream or another table, and written padded to a power of two. Adding,
 * removing and nonempty loads from palettes, quads or another table notify the owner through
 * ColorsChanged; ReadTable does not. SortByUseBody reorders entries using the use counts and the
 * pixel remap that the owning subclass supplies.
 */
#include "gif/GifColorMap.h"

#include "gif/GifException.h"
#include "gif/GifStream.h"

#include <QImage>

#include <algorithm>
#include <cstring>

// The smallest bits with 2^bits >= n: 5 gives 3 (2 and 4 fall short, 8 fits), 1 gives 1, 256 gives
// 8.
int BitsForColors(int n)
{
    if (n <= 0)
        return 0;
    int bits = 1;
    while ((1 << bits) < n)
        ++bits;
    return bits;
}

void TGIFColorMap::ClearTable()
{
    entries_.fill(0);
    count_ = 0;
    capacity_ = 0;
    sortFlag_ = false;
}

// The array is fixed, so capacity is bookkeeping only: 16 up to 16 entries, else n rounded up to a
// multiple of 32 and capped at 256, so 17 gives 32 and 250 gives 256.
void TGIFColorMap::EnsureCapacity(int n)
{
    if (n < capacity_)
        return;
    capacity_ = n <= 16 ? 16 : (n + 31) / 32 * 32;
    capacity_ = std::min(capacity_, MaxColors);
}

// TColor keeps red in the low byte. Duplicates are allowed, any addition clears the sort flag, and
// the new entry's index is returned.
int TGIFColorMap::AddColor(TColor color)
{
    if (count_ >= MaxColors)
        RaiseGifError(GifMsg::ColorTableOverflow);
    if (count_ >= capacity_)
        EnsureCapacity(count_ + 1);
    uint8_t *e = &entries_[size_t(count_) * 3];
    e[0] = uint8_t(color);
    e[1] = uint8_t(color >> 8);
    e[2] = uint8_t(color >> 16);
    sortFlag_ = false;
    const int index = count_++;
    ColorsChanged();
    return index;
}

int TGIFColorMap::AddUniqueColor(TColor color)
{
    const int index = FindColor(color);
    return index >= 0 ? index : AddColor(color);
}

// A sorted table is searched from the front and an unsorted one from the back, so among duplicates
// the first sorted entry or the last added one wins; -1 when absent or empty.
int TGIFColorMap::FindColor(TColor color) const
{
    const uint8_t r = uint8_t(color), g = uint8_t(color >> 8), b = uint8_t(color >> 16);
    auto matches = [&](int i) {
        const uint8_t *e = &entries_[size_t(i) * 3];
        return e[0] == r && e[1] == g && e[2] == b;
    };
    if (sortFlag_) {
        for (int i = 0; i < count_; ++i)
            if (matches(i))
                return i;
    } else {
        for (int i = count_ - 1; i >= 0; --i)
            if (matches(i))
                return i;
    }
    return -1;
}

// Later entries shift down by one and the freed last slot is zeroed so the padding stays black.
void TGIFColorMap::RemoveColor(int index)
{
    if (index < 0 || index >= count_)
        RaiseGifError(GifMsg::InvalidColorIndex);
    std::memmove(&entries_[size_t(index) * 3], &entries_[size_t(index + 1) * 3], size_t(count_ - index - 1) * 3);
    --count_;
    std::memset(&entries_[size_t(count_) * 3], 0, 3);
    sortFlag_ = false;
    ColorsChanged();
}

TColor TGIFColorMap::ColorAt(int index)
{
    if (index < 0 || index >= count_) {
        ReportWarning(1, GifMsg::InvalidColorIndex);
        if (count_ == 0)
            RaiseGifError(GifMsg::ColorTableEmpty);
        index = 0;
    }
    const uint8_t *e = &entries_[size_t(index) * 3];
    return RGBToColor(e[0], e[1], e[2]);
}

void TGIFColorMap::TakeFromPalette(const QList<QRgb> &palette)
{
    ClearTable();
    // Alpha is dropped and only the first 256 colours are kept; an empty palette leaves the table
    // cleared without notifying.
    const int n = int(std::min<qsizetype>(palette.size(), MaxColors));
    if (n == 0)
        return;
    EnsureCapacity(n);
    for (int i = 0; i < n; ++i) {
        entries_[size_t(i) * 3] = uint8_t(qRed(palette[i]));
        entries_[size_t(i) * 3 + 1] = uint8_t(qGreen(palette[i]));
        entries_[size_t(i) * 3 + 2] = uint8_t(qBlue(palette[i]));
    }
    count_ = n;
    ColorsChanged();
}

void TGIFColorMap::TakeFromRGBQuads(const uint8_t *quads, int n)
{
    ClearTable();
    n = std::min(n, MaxColors);
    if (n <= 0)
        return;
    EnsureCapacity(n);
    for (int i = 0; i < n; ++i) {
        entries_[size_t(i) * 3] = quads[i * 4 + 2];
        entries_[size_t(i) * 3 + 1] = quads[i * 4 + 1];
        entries_[size_t(i) * 3 + 2] = quads[i * 4];
    }
    count_ = n;
    ColorsChanged();
}

void TGIFColorMap::TakeFromDIB(const QImage &image)
{
    // This second ColorsChanged also fires for an empty colour table, which TakeFromPalette does
    // not report.
    TakeFromPalette(image.colorTable());
    ColorsChanged();
}

QList<QRgb> TGIFColorMap::MakePalette() const
{
    QList<QRgb> palette;
    palette.reserve(count_);
    for (int i = 0; i < count_; ++i)
        palette.append(RgbAt(i));
    return palette;
}

// Writes 3 << TableBits bytes: 5 colours give 3 bits, so 24 bytes, the last three entries being
// padding.
void TGIFColorMap::WriteTable(GifWriteStream &stream) const
{
    if (count_ == 0)
        return;
    // Entries past the count are black, which is what the padding must be.
    stream.Write(entries_.data(), int64_t(3) << TableBits());
}

void TGIFColorMap::ReadTable(GifReadStream &stream, int n)
{
    ClearTable();
    // n is clamped to 0..256 and exactly n * 3 bytes are read.
    n = std::clamp(n, 0, MaxColors);
    EnsureCapacity(n);
    stream.ReadExact(entries_.data(), int64_t(n) * 3);
    count_ = n;
}

void TGIFColorMap::Assign(const TGIFColorMap &source)
{
    if (&source == this)
        return;
    ClearTable();
    entries_ = source.entries_;
    capacity_ = source.capacity_;
    count_ = source.count_;
    sortFlag_ = source.sortFlag_;
    ColorsChanged();
}

namespace {

// Quicksort by falling use; fixes the order of equal counts as it leaves them.
void SortUses(TColorUses &pairs, int lo, int hi)
{
    // Hoare partition on falling use around the middle pair's count; the left part recurses while
    // the outer loop carries on with the right part.
    int i = lo;
    do {
        const int64_t pivot = pairs[size_t((lo + hi) / 2)].Use;
        i = lo;
        int j = hi;
        do {
            while (pairs[size_t(i)].Use > pivot)
                ++i;
            while (pairs[size_t(j)].Use < pivot)
                --j;
            if (i <= j) {
                std::swap(pairs[size_t(i)], pairs[size_t(j)]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (j > lo)
            SortUses(pairs, lo, j);
        lo = i;
    } while (i < hi);
}

} // namespace

bool TGIFColorMap::SortByUseBody()
{
    // With one entry or none nothing is sorted and the sort flag is left as it was.
    if (count_ <= 1)
        return false;
    sortFlag_ = true;
    TColorUses pairs;
    for (int i = 0; i < MaxColors; ++i)
        pairs[size_t(i)] = {0, i};
    CountColorUse(pairs);
    SortUses(pairs, 0, count_ - 1);

    // An order that already matches leaves pixels and entries as they are.
    bool unchanged = true;
    for (int i = 0; i < count_; ++i)
        unchanged = unchanged && pairs[size_t(i)].Index == i;
    if (unchanged)
        return true;

    // Indices past the count (possible in files) keep their value.
    TColorRemap map;
    for (int i = 0; i < MaxColors; ++i)
        map[size_t(i)] = uint8_t(i);
    // map takes an old index to its sorted position: uses {5, 0, 9, 2} sort as 2, 0, 3, 1, giving
    // 2->0, 0->1, 3->2, 1->3.
    for (int i = 0; i < count_; ++i)
        map[size_t(pairs[size_t(i)].Index)] = uint8_t(i);
    RemapPixels(map);

    std::array<uint8_t, MaxColors * 3> sorted{};
    int used = count_;
    for (int i = 0; i < count_; ++i) {
        std::memcpy(&sorted[size_t(i) * 3], &entries_[size_t(pairs[size_t(i)].Index) * 3], 3);
        // Unused entries sort to the end; used marks the first of them and the count is cut there,
        // so in the example 3 entries remain and the rest are zeroed.
        if (pairs[size_t(i)].Use == 0 && used == count_)
            used = i;
    }
    count_ = used;
    std::memset(&sorted[size_t(count_) * 3], 0, size_t(MaxColors - count_) * 3);
    entries_ = sorted;
    ColorsChanged();
    return true;
}
