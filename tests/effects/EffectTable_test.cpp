/*
 * Checks the effect table's contents and its name lookups. Styles 1 to 176 each have a procedure
 * and a non-empty name, and style 0 is "Custom" with no procedure. StyleOfName ignores case and
 * returns its second argument when no entry carries the name.
 */
#include "effects/EffectTable.h"

#include <gtest/gtest.h>

TEST(EffectTable, HoldsTheNamesAsTheTableSpellsThem)
{
    ASSERT_EQ(EffectTable.size(), 176u);
    const std::pair<int, const char *> samples[] = {
        {1, "Expand from right"},
        {51, "Appear and Contract to middle"},
        {76, "Unven shred from bottom"},
        {135, "Push and sqeeze down"},
        {146, "Rectangles apear from left and disapear to right"},
        {176, "Slide out from top"},
    };
    for (const auto &[style, name] : samples)
        EXPECT_EQ(EffectName(style), QString::fromLatin1(name)) << style;
    for (int s = 1; s <= 176; ++s) {
        EXPECT_NE(EffectProc(s), nullptr) << s;
        EXPECT_FALSE(EffectName(s).isEmpty()) << s;
    }
    EXPECT_EQ(EffectName(0), "Custom");
    EXPECT_EQ(EffectProc(0), nullptr);
    EXPECT_EQ(EffectProc(177), nullptr);
}

TEST(EffectTable, NameLookup)
{
    EXPECT_EQ(StyleOfName("custom", 12), 0);
    EXPECT_EQ(StyleOfName("CUSTOM", 12), 0);
    // When two entries carry the same name, the lookup returns the lower style number, so 33 and
    // 34 are never the answer to a name.
    EXPECT_EQ(StyleOfName("Expand from bottom", 12), 18); // entry 33 carries the same name
    EXPECT_EQ(StyleOfName("expand in from top", 12), 25);  // and 34 that of 25
    EXPECT_EQ(StyleOfName("Unven shred from bottom", 12), 76);
    // A name the table does not spell this way falls back to the second argument, 12, just as the
    // empty name does below.
    EXPECT_EQ(StyleOfName("Uneven shred from bottom", 12), 12);
    EXPECT_EQ(StyleOfName("", 12), 12);
}
