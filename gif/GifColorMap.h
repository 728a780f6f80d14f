#pragma once

#include <QList>
#include <QRgb>
#include <QString>

#include <array>
#include <cstdint>

class QImage;
class GifReadStream;
class GifWriteStream;

// A colour as 0x00BBGGRR.
using TColor = uint32_t;
inline constexpr TColor clNone = 0x1FFFFFFF;

inline constexpr TColor RGBToColor(uint8_t r, uint8_t g, uint8_t b) { return TColor(r) | TColor(g) << 8 | TColor(b) << 16; }

// Bits needed for n colours: 0 for none, else at least 1 (3 and 4 give 2).
int BitsForColors(int n);

// One (use count, entry index) pair of a sort by use.
struct TColorUse {
    int64_t Use = 0;
    int Index = 0;
};
using TColorUses = std::array<TColorUse, 256>;
using TColorRemap = std::array<uint8_t, 256>;

// A GIF colour table: at most 256 RGB entries and the sort flag. The global
// and the local tables complete it with what reaches into their owners.
class TGIFColorMap {
public:
    static constexpr int MaxColors = 256;

    TGIFColorMap() = default;
    virtual ~TGIFColorMap() = default;
    TGIFColorMap(const TGIFColorMap &) = delete;
    TGIFColorMap &operator=(const TGIFColorMap &) = delete;

    int ColorCount() const { return count_; }
    int TableCapacity() const { return capacity_; }
    bool SortFlag() const { return sortFlag_; }
    void SetSortFlag(bool on) { sortFlag_ = on; }
    // Entry i is bytes 3i..3i+2: red, green, blue. Entries past ColorCount are black.
    const uint8_t *Entries() const { return entries_.data(); }
    int TableBits() const { return BitsForColors(count_); }

    void ClearTable();
    void EnsureCapacity(int n);
    int AddColor(TColor color);
    int AddUniqueColor(TColor color);
    int FindColor(TColor color) const;
    void RemoveColor(int index);
    // Out of range: warning, then entry 0 (or "Color table is empty").
    TColor ColorAt(int index);
    QRgb RgbAt(int index) const
    {
        const uint8_t *e = &entries_[size_t(index) * 3];
        return qRgb(e[0], e[1], e[2]);
    }

    // Palettes are Qt colour tables; an empty list is "no palette".
    void TakeFromPalette(const QList<QRgb> &palette);
    // n quads of (blue, green, red, reserved).
    void TakeFromRGBQuads(const uint8_t *quads, int n);
    // The colour table of an indexed image.
    void TakeFromDIB(const QImage &image);
    QList<QRgb> MakePalette() const;

    void WriteTable(GifWriteStream &stream) const;
    void ReadTable(GifReadStream &stream, int n);
    void Assign(const TGIFColorMap &source);

    virtual void ReportWarning(int severity, const QString &message) = 0;
    // Pair i starts as (0, i); every pixel that uses this table counts once.
    virtual void CountColorUse(TColorUses &pairs) = 0;
    // Every pixel p of the frames that use this table becomes map[p].
    virtual void RemapPixels(const TColorRemap &map) = 0;
    virtual bool SortByUse() = 0;
    virtual void ColorsChanged() = 0;

protected:
    // Orders the entries by falling use and drops the unused ones from the end.
    bool SortByUseBody();

private:
    std::array<uint8_t, MaxColors * 3> entries_{};
    int count_ = 0;
    int capacity_ = 0;
    bool sortFlag_ = false;
};
