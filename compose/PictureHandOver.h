#pragma once

// Pictures read once for two users that follow each other: the first listed
// picture is decoded at start-up while the engine loads, for the preview that
// shows it once the start-up is done; the picture the preview fitted to the
// output frame is kept for the run that most often follows, whose first slot
// shows it. Each is decoded from one read of the file (ReadPictureBytes) and
// known by the checksum of those bytes; it is handed over once, and only
// while the file holds those bytes and, for the fitted one, at the same frame
// size; otherwise the taker reads the picture as it would have. Safe from
// any thread.

#include <QImage>
#include <QSize>
#include <QString>

// Starts reading and decoding `path` as LoadPictureToFit would, on a thread
// of its own.
void PrefetchPicture(const QString &path);
// LoadPictureToFit, through the prefetched decode when the file still holds
// the bytes it was decoded from (waiting for the decode to end); any other is
// dropped. Returns the checksum of the bytes the picture was decoded from.
QString LoadPictureToFitPrefetched(const QString &path, QImage &bitmap);

// Keeps `fitted`, FitBitmapToFrame at `frameSize` of the picture decoded
// from the bytes with `checksum`, in place of any kept before.
void KeepFittedPicture(const QString &path, const QString &checksum, QSize frameSize, const QImage &fitted);
// Takes the kept picture when it matches; whatever was kept is gone after.
bool TakeFittedPicture(const QString &path, QSize frameSize, QImage &fitted);
