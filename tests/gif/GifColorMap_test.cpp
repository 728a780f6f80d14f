/*
 * Tests the GIF colour table through TestColorMap, a subclass that keeps its pixels in a plain
 * vector and records warnings, change notifications and remaps. The checks cover how capacity
 * grows and where it stops at 256, how the search direction depends on the sort flag, and
 * out-of-range access. They also cover that emptied entries are zeroed, that reading and writing a
 * table pads it to a power of two, and that sorting by use reorders entries and remaps pixels with
 * them. Conversions to and from palettes and RGB quads, Assign, and BitsForColors are checked as
 * well.
 */
#include "gif/GifColorMap.h"

#include "gif/GifException.h"
#include "gif/GifStream.h"
#include "support/ErrorOf.h"

#include <QImage>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A table whose "pixels" are a plain vector, to watch the table's calls.
class TestColorMap : public TGIFColorMap {
public:
    std::vector<uint8_t> pixels;
    QStringList warnings;
    int changes = 0;
    int remaps = 0;
    void ReportWarning(int, const QString &message) override { warnings << message; }
    // Use is counted per table index by walking every stored pixel.
    void CountColorUse(TColorUses &pairs) override
    {
        for (uint8_t p : pixels)
            ++pairs[p].Use;
    }
    // Each pixel is rewritten through the map, so remapped pixels keep pointing at their moved
    // colours.
    void RemapPixels(const TColorRemap &map) override
    {
        ++remaps;
        for (uint8_t &p : pixels)
            p = map[p];
    }
    // Forwards to the base class's SortByUseBody, so the tests exercise the shared sorting logic.
    bool SortByUse() override { return SortByUseBody(); }
    void ColorsChanged() override { ++changes; }
};

TColor Grey(int v) { return RGBToColor(uint8_t(v), uint8_t(v), uint8_t(v)); }

} // namespace

TEST(GifColorMap, GrowsInStepsAndRefusesThe257thColour)
{
    TestColorMap map;
    std::vector<int> capacities;
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(map.AddColor(Grey(i)), i);
        if (capacities.empty() || capacities.back() != map.TableCapacity())
            capacities.push_back(map.TableCapacity());
    }
    // Capacity starts at 16, doubles to 64, then grows in steps of 32 up to 256.
    EXPECT_EQ(capacities, (std::vector<int>{16, 32, 64, 96, 128, 160, 192, 224, 256}));
    // A 257th colour is refused even when it repeats an existing one.
    EXPECT_EQ(ErrorOf([&] { map.AddColor(Grey(1)); }), "Color table overflow");
    EXPECT_EQ(map.ColorCount(), 256);
}

TEST(GifColorMap, FindColorSearchDirectionFollowsTheSortFlag)
{
    TestColorMap map;
    for (int i = 0; i < 8; ++i)
        map.AddColor(i == 3 || i == 7 ? Grey(200) : Grey(i));
    // Unsorted, the search runs from the end and finds the later duplicate at 7; with the sort
    // flag set it runs from the start and finds 3.
    EXPECT_EQ(map.FindColor(Grey(200)), 7);
    map.SetSortFlag(true);
    EXPECT_EQ(map.FindColor(Grey(200)), 3);
    EXPECT_EQ(map.FindColor(Grey(201)), -1);
    // AddUniqueColor returns the existing index instead of adding a copy.
    EXPECT_EQ(map.AddUniqueColor(Grey(200)), 3);
}

TEST(GifColorMap, ColorAtOutOfRangeWarnsAndAnswersEntryZero)
{
    TestColorMap map;
    EXPECT_EQ(ErrorOf([&] { map.ColorAt(0); }), "Color table is empty");
    for (int i = 0; i < 4; ++i)
        map.AddColor(RGBToColor(10, 20, uint8_t(30 + i)));
    map.warnings.clear();
    // A non-empty table answers an out-of-range index with entry 0 and a warning, while an empty
    // table throws.
    EXPECT_EQ(map.ColorAt(300), RGBToColor(10, 20, 30));
    EXPECT_EQ(map.warnings, QStringList{"Invalid color index"});
    EXPECT_EQ(map.ColorAt(2), RGBToColor(10, 20, 32));
    // RemoveColor throws for an index equal to the count rather than warning.
    EXPECT_EQ(ErrorOf([&] { map.RemoveColor(4); }), "Invalid color index");
}

TEST(GifColorMap, RemovedAndClearedEntriesAreBlack)
{
    TestColorMap map;
    map.AddColor(Grey(1));
    map.AddColor(Grey(2));
    map.AddColor(Grey(3));
    map.RemoveColor(0);
    EXPECT_EQ(map.ColorCount(), 2);
    EXPECT_EQ(map.ColorAt(0), Grey(2));
    const uint8_t *e = map.Entries();
    // Entries are three bytes each, so bytes 6 to 8 are the slot left behind when the later
    // entries shift down.
    EXPECT_EQ(e[6] | e[7] | e[8], 0); // the vacated third entry
    map.ClearTable();
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(map.Entries()[i], 0);
}

TEST(GifColorMap, WriteTablePadsToAPowerOfTwo)
{
    struct Case { int colours; int64_t bytes; };
    // The byte count is three times the next power of two: 1 entry is written as 2 (6 bytes), 5 as
    // 8 (24), 129 as 256 (768), and 0 writes nothing.
    for (const Case c : {Case{0, 0}, Case{1, 6}, Case{5, 24}, Case{129, 768}, Case{256, 768}}) {
        TestColorMap map;
        for (int i = 0; i < c.colours; ++i)
            map.AddColor(Grey(i + 1));
        GifWriteStream out;
        map.WriteTable(out);
        ASSERT_EQ(out.Size(), c.bytes) << c.colours;
        for (int64_t i = int64_t(c.colours) * 3; i < c.bytes; ++i)
            EXPECT_EQ(out.Bytes().at(qsizetype(i)), char(0));
    }
}

TEST(GifColorMap, ReadTableTakesExactlyNEntriesWithoutTheSortFlag)
{
    TestColorMap map;
    map.SetSortFlag(true);
    // Two entries use six of the seven bytes, so the later one-entry read runs out of data.
    GifReadStream in(QByteArray("\x01\x02\x03\x04\x05\x06\x07", 7));
    map.ReadTable(in, 2);
    EXPECT_EQ(map.ColorCount(), 2);
    // Reading a table clears a previously set sort flag.
    EXPECT_FALSE(map.SortFlag());
    EXPECT_EQ(map.ColorAt(1), RGBToColor(4, 5, 6));
    EXPECT_EQ(in.Position(), 6);
    EXPECT_EQ(ErrorOf([&] { map.ReadTable(in, 1); }), "Premature end of data");
}

TEST(GifColorMap, SortByUseOrdersByFallingUseAndDropsUnusedColours)
{
    TestColorMap map;
    for (int i = 0; i < 4; ++i)
        map.AddColor(Grey(10 * (i + 1)));
    // uses (0, 5, 5, 2)
    map.pixels = {1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3};
    EXPECT_TRUE(map.SortByUse());
    EXPECT_TRUE(map.SortFlag());
    // Entry 0 has no use and is dropped; grey 40, used twice, comes last; 20 and 30 tie at five
    // uses, so either may come first.
    ASSERT_EQ(map.ColorCount(), 3);
    EXPECT_EQ(map.ColorAt(2), Grey(40));
    const TColor first = map.ColorAt(0), second = map.ColorAt(1);
    EXPECT_TRUE((first == Grey(20) && second == Grey(30)) || (first == Grey(30) && second == Grey(20)));
    // Pixels follow their colours.
    for (size_t i = 0; i < map.pixels.size(); ++i)
        EXPECT_EQ(map.ColorAt(map.pixels[i]), Grey(i < 5 ? 20 : i < 10 ? 30 : 40)) << i;
}

TEST(GifColorMap, SortByUseOfAnOrderedTableKeepsUnusedEntries)
{
    TestColorMap map;
    for (int i = 0; i < 3; ++i)
        map.AddColor(Grey(i));
    map.pixels = {0, 0, 1};
    // Uses 2, 1, 0 already fall in order, so nothing is remapped and the unused entry stays; a
    // one-entry table reports false.
    EXPECT_TRUE(map.SortByUse());
    EXPECT_EQ(map.ColorCount(), 3);
    EXPECT_EQ(map.remaps, 0);
    TestColorMap single;
    single.AddColor(Grey(1));
    EXPECT_FALSE(single.SortByUse());
}

TEST(GifColorMap, PaletteQuadsAndAssign)
{
    TestColorMap map;
    const uint8_t quads[] = {1, 2, 3, 0, 4, 5, 6, 0}; // blue, green, red
    map.TakeFromRGBQuads(quads, 2);
    EXPECT_EQ(map.ColorAt(0), RGBToColor(3, 2, 1));
    EXPECT_EQ(map.MakePalette(), (QList<QRgb>{qRgb(3, 2, 1), qRgb(6, 5, 4)}));
    // A 300-entry palette is clamped to 256 entries.
    map.TakeFromPalette(QList<QRgb>(300, qRgb(9, 8, 7)));
    EXPECT_EQ(map.ColorCount(), 256); // clamped
    TestColorMap copy;
    copy.Assign(map);
    EXPECT_EQ(copy.ColorCount(), 256);
    EXPECT_EQ(copy.ColorAt(255), RGBToColor(9, 8, 7));
    // Assign causes exactly one ColorsChanged notification.
    EXPECT_EQ(copy.changes, 1);
    EXPECT_EQ(TestColorMap().MakePalette(), QList<QRgb>{});
}

TEST(GifColorMap, BitsForColors)
{
    // The expected bits are 0 for no colours, 1 for up to 2, 2 for up to 4, and 3 for 5; 128 needs
    // 7 and 129 needs 8.
    const int expected[] = {0, 1, 1, 2, 2, 3};
    for (int n = 0; n < 6; ++n)
        EXPECT_EQ(BitsForColors(n), expected[n]);
    EXPECT_EQ(BitsForColors(128), 7);
    EXPECT_EQ(BitsForColors(129), 8);
    EXPECT_EQ(BitsForColors(256), 8);
}
