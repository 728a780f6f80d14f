/*
 * Counts slots and clip frames for a slideshow: Advance starts a new slot after a clip's last
 * frame, or on every frame without clips, and wraps PictureNumber, so 4 of 3 becomes 1.
 */
#include "compose/SlotSequence.h"

TSlotSequence::TSlotSequence(int totalParts, int pictureCount, int clipFrames)
    : TotalParts(totalParts), pictureCount_(pictureCount), clipFrames_(clipFrames)
{
}

bool TSlotSequence::IsNewSlot() const
{
    return ClipFrameIndex == -1 || clipFrames_ <= 0 || ClipFrameIndex >= clipFrames_ - 1;
}

void TSlotSequence::Advance()
{
    if (IsNewSlot()) {
        ++PartsComplete;
        ++PictureNumber;
        ClipFrameIndex = 0;
    } else {
        ++ClipFrameIndex;
    }
    if (pictureCount_ > 0 && PictureNumber > pictureCount_)
        PictureNumber -= pictureCount_;
}
