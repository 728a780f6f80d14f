#pragma once

#include <QByteArray>
#include <QString>

// Turns the GIF file `gif` (the bytes of `path`) by whole quarter turns
// clockwise (negative: anticlockwise) through the program's own GIF codec and
// answers the new file's bytes. What turns is the picture as it is shown: the
// logical screen, with the part of the frame that lies on it. The new file's
// screen is the old one turned, and its frame is that part turned to its
// place on it, so four turns give the picture back and the cost follows the
// screen, whatever size the frame declares. Only the colour indices move:
// the colours, transparent index and blocks stay as they were. A frame lying
// wholly off the screen shows nothing and still shows nothing: one pixel of
// it just past the new screen's far corner. A screen side of 0 (which cuts
// nothing) reaches as far as the frame, within the 65535 a GIF can hold.
// A GIF of several pictures is refused, as turning one would lose the
// others; the codec's error passes on for a file it cannot read.
QByteArray RotateGifBytes(const QByteArray &gif, int quarterTurns, const QString &path);
