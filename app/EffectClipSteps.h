#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

class TForm1;

// The effect-clip steps of a slideshow conversion with "使用图像特效" on.

// Microseconds of one clip frame: the slot's delay shared by the clip's
// frames, rounded to the nearest (a half to even).
int64_t ClipFrameTime(int delayMs, int count);
// Milliseconds a clip maker gives one frame, rounded the same way.
int ClipFrameDelayMs(int delayMs, int count);

// Frames at the end of a clip of `count` frames that hold the whole picture,
// for the held frames asked for (`still`, the "静态图片" setting).
int ClipHeldFrames(int count, int still);

// The clip folder: offers to clear it when it exists and makes it when it is
// missing. False (after saying why) when the run cannot go on.
bool PrepareClipFolder(TForm1 &form);

// Names in `clips` the clip of each of the first min(totalParts, pictures)
// pictures for this run's frame size and frame counts, and makes those that
// are missing, damaged or of another length than a slot. A clip is named for
// the very bytes of the picture it is made from (or was, when kept), however
// the file changes meanwhile. False when the run ends here: stopped ("操作中断!",
// also when the shared stop flag ended a clip) or a clip that cannot be
// removed. Clips made before a stop stay.
bool MakeMissingClips(TForm1 &form, const QStringList &pictures, int totalParts, QStringList &clips);
