#pragma once

#include <QString>

#include <cstdint>

// The encoder option texts of a slideshow conversion and its slot count.
// Every space in the texts is significant.

// The frame source: frames of width × height drawn by the main window.
QString FrameInputOptionText(int width, int height);

// The soundtrack input, cut to its whole seconds.
QString SoundInputOptionText(int64_t seconds);

// The output, chosen by the output file's extension (with its dot; compared
// in lower case) and whether the video has a soundtrack.
QString OutputOptionText(const QString &extension, int width, int height, bool withSound);

// The merged soundtrack of several sound files.
QString SoundMergeOptionText();

// Picture slots a soundtrack needs: its whole seconds at one picture per
// delayMs, to the nearest (a half to the even neighbour). `shown` is what the
// user is asked about; `used` has one slot more, for the frame that ends the
// stream. Without a soundtrack every picture gets a slot, plus the last one.
struct SlotCount {
    int64_t shown = 0;
    int64_t used = 0;
};
SlotCount SoundSlotCount(int64_t durationMicroseconds, int delayMs);
SlotCount PictureSlotCount(int pictureCount);
