#pragma once

#include <QString>
#include <QStringList>

// What a merged lyrics file shows while a sound without lyrics plays.
enum class SoundsWithoutLyrics {
    Skip,     // nothing: the previous sound's last line stays on
    ShowName, // one line with the sound's file name (without folder and extension)
};

// Writes the lyrics of sounds played one after another as one LRC file.
// `durations` holds each sound's length in milliseconds as decimal text, in
// the order of `soundFiles`. The lyrics of the first sound keep their times;
// those of every later sound are shifted by the lengths before it plus 1 ms.
// A sound's lyrics are found with FindLrcFileFor. The file is UTF-8 with
// CR LF line ends, written atomically; its lines are in play order, not sorted.
// Raises QxError when a length needed for a shift is missing or not a number,
// or when a lyric file cannot be read or the target cannot be written.
void MergeLrcFiles(const QStringList &soundFiles, const QStringList &durations, const QString &target,
                   SoundsWithoutLyrics withoutLyrics);
