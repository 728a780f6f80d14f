#pragma once

#include <QByteArray>
#include <QString>

// Turns the GIF file `gif` (the bytes of `path`) by whole quarter turns
// clockwise (negative: anticlockwise) through the program's own GIF codec and
// answers the new file's bytes. Only the frame's colour indices move: its
// colours, transparent index and blocks stay as they were, so the picture
// comes back exact. A GIF of several pictures is refused, as turning one
// would lose the others; the codec's error passes on for a file it cannot read.
QByteArray RotateGifBytes(const QByteArray &gif, int quarterTurns, const QString &path);
