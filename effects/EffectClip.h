#pragma once

#include <QImage>
#include <QString>

class TImgMView;

// Effect clips: one picture, already fitted to the output frame, turned into
// a short looping GIF that a slideshow shows as the picture's entrance.
// Everything here runs on the GUI thread and lets events run between frames;
// only one clip is made at a time (a second call meanwhile raises QxError).

// The counts of a clip of `count` frames with `still` held frames at its end.
struct TClipCounts {
    int Still = 0;  // max(0, min(still, count - 3))
    int Moving = 1; // count - Still, at least 1
    int Delay = 0;  // per frame, in hundredths of a second (delayMs div 10)
};
TClipCounts ClipCounts(int count, int delayMs, int still);

// The show's percent at which frame k (1..frames) of a transition is taken:
// the least whole percent at or above k × 100 / frames.
int CapturePercent(int k, int frames);

// A clip of a kind drawn from the process generator: still copies once in
// 178, water ripples once in 178, otherwise a transition of a random style.
// Returns false when a stop request (StopRequested) ended it without a file.
bool MakeEffectClip(const QImage &bitmap, int count, int delayMs, const QString &fileName, int still);

// max(count, 1) copies of the picture.
bool MakeStaticClip(const QImage &bitmap, int count, int delayMs, const QString &fileName);
// Moving frames of water ripples from random drops, then the still frames.
bool MakeWaterClip(const QImage &bitmap, int count, int delayMs, const QString &fileName, int still);
// Frames of a transition of a random style from the player's background to
// the picture, then the still frames; the only kind a stop request ends.
bool MakeTransitionClip(const QImage &bitmap, int count, int delayMs, const QString &fileName, int still);

// Writes the frame list to `fileName` on a worker thread while this thread
// lets events run; a stop request asks the writer to cancel. Returns false
// when it was cancelled (no file is then written); a save error is raised
// here, on the calling thread.
bool SaveClipThread(TImgMView &frames, const QString &fileName);
