#pragma once

#include <QString>

// The LRC lyrics that belong to a sound file: the file beside it with the same
// name and the extension ".lrc". Letter case of ASCII letters is ignored, as
// on the systems the lyric files come from ("Song.mp3" finds "song.LRC"); a
// name of exactly the same case wins. Returns an empty text when there is none.
QString FindLrcFileFor(const QString &soundPath);
