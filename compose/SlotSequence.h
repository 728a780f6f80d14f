#pragma once

// Which picture and which clip frame the next frame of a slideshow shows.
// A slot is one picture's turn on screen: one frame without effect clips, or
// `clipFrames` frames of the picture's clip. Pictures repeat in list order
// when there are more slots than pictures.
class TSlotSequence {
public:
    // clipFrames 0: no effect clips.
    TSlotSequence(int totalParts, int pictureCount, int clipFrames);

    // Every slot was begun: the stream ends at the next request.
    bool Finished() const { return PartsComplete >= TotalParts; }
    // Whether the next frame begins a slot.
    bool IsNewSlot() const;
    // Moves to the next frame: the next slot (wrapping the picture number)
    // or the next frame of the current clip.
    void Advance();

    int TotalParts = 0;
    int PartsComplete = 0;   // slots begun
    int PictureNumber = 0;   // 1-based picture of the current slot
    int ClipFrameIndex = -1; // frame within the slot's clip; -1 before the first frame

private:
    int pictureCount_ = 0;
    int clipFrames_ = 0;
};
