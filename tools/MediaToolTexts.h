#pragma once

#include "compose/MultiMediaInfo.h"

#include <QString>

#include <cstdint>

// The encoder option texts of the media tools and the sound list's summary.
// Every space in the option texts is significant.

// What a merge of the sound list makes.
enum class TMergeKind {
    Audio,             // one mp3 or wav file
    Video,             // one mp4 file with the sound
    VideoWithoutSound, // one mp4 file, pictures only
};

// The output options of a merge into `outputPath` (an mp3 file, in any
// letter case, gets the mp3 encoder; a wav file keeps the container's own).
QString MergeOptionText(TMergeKind kind, const QString &outputPath);

// The sound page's summary after a click on a file: the list's file count and
// total time, the pictures it needs at `delayMs` each, the selected file's
// number (from 0 here, shown from 1), its play time and, for a video, its size.
QString SoundListInfoText(int fileCount, int64_t totalMicroseconds, int delayMs, int selectedIndex,
                          const TMultiMediaInfo &selected);

// The pictures a sound of `totalMicroseconds` needs: its whole seconds at one
// picture per `delayMs`, to the nearest (a half to the even neighbour).
int64_t PicturesForSound(int64_t totalMicroseconds, int delayMs);

// Video to GIF: the span of the source, and the raw frames at `framesPerSecond`.
QString VideoToGifInputOptionText(int64_t startSeconds, int64_t endSeconds);
QString VideoToGifOutputOptionText(double framesPerSecond);

// GIF to video: frames of the GIF's logical screen (odd sizes kept) coded
// into an mp4 of even size.
QString GifToVideoInputOptionText(int width, int height);
QString GifToVideoOutputOptionText(int width, int height);
