/*
 * Walks `TSlotSequence` frame by frame and records the picture number and clip frame after each
 * `Advance`. As the results show, the arguments are the slot count, the picture count and the clip
 * length, where 0 means no clips.
 */
#include "compose/SlotSequence.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// (picture number, clip frame) of every frame until the sequence ends.
std::vector<std::pair<int, int>> walk(TSlotSequence sequence)
{
    // The 10000-frame cap ends the walk even if `Finished` never turns true.
    std::vector<std::pair<int, int>> frames;
    while (!sequence.Finished() && frames.size() < 10000) {
        sequence.Advance();
        frames.emplace_back(sequence.PictureNumber, sequence.ClipFrameIndex);
    }
    return frames;
}

} // namespace

TEST(SlotSequence, WithoutClipsEverySlotIsOneFrameAndPicturesRepeat)
{
    const auto frames = walk(TSlotSequence(4, 3, 0));
    const std::vector<std::pair<int, int>> expected{{1, 0}, {2, 0}, {3, 0}, {1, 0}};
    EXPECT_EQ(frames, expected);

    const auto many = walk(TSlotSequence(8, 3, 0));
    ASSERT_EQ(many.size(), 8u);
    EXPECT_EQ(many[6].first, 1);
    EXPECT_EQ(many[7].first, 2);
}

TEST(SlotSequence, WithClipsTheLastSlotEndsAfterItsFirstFrame)
{
    // Three slots of 10 clip frames each, then one frame for the last slot: 3*10+1 = 31.
    const auto frames = walk(TSlotSequence(4, 3, 10));
    ASSERT_EQ(frames.size(), 31u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(frames[i], std::make_pair(1, i));
    EXPECT_EQ(frames[10], std::make_pair(2, 0));
    EXPECT_EQ(frames[29], std::make_pair(3, 9));
    EXPECT_EQ(frames[30], std::make_pair(1, 0));
}

TEST(SlotSequence, NewSlotIsKnownBeforeTheAdvance)
{
    TSlotSequence sequence(3, 2, 3);
    EXPECT_TRUE(sequence.IsNewSlot()); // before the first frame
    sequence.Advance();
    EXPECT_FALSE(sequence.IsNewSlot());
    sequence.Advance();
    EXPECT_FALSE(sequence.IsNewSlot());
    sequence.Advance();
    // After three advances, clip frame 2 of 3 was the last one, so the next `Advance` starts slot
    // 2 and one part counts as complete.
    EXPECT_TRUE(sequence.IsNewSlot()); // clip frame 2 of 3 was the last
    EXPECT_EQ(sequence.PartsComplete, 1);

    // With zero slots the sequence is finished before any advance.
    TSlotSequence none(0, 2, 0);
    EXPECT_TRUE(none.Finished());
}
