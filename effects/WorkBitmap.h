#pragma once

#include "common/Random.h"

#include <QImage>

#include <cstdint>

// The bitmap a transition draws on or reads from: 32-bit pixels (blue, green,
// red and an unused fourth byte) in a QImage of Format_RGB32, top row first,
// plus what a procedure needs to stay the same through one show:
//  - ShowKey: a number drawn when the show is prepared and kept for all its
//    frames. It stands where a procedure would take a value from the picture
//    itself (the new picture's bitmap handle): its parity decides the turning
//    sense of the rotating styles, and the styles whose random pattern must
//    stay the same for a whole show seed a LocalRandom with it.
//  - Random: the show's own stream for draws that are fresh on every frame
//    (shreds, speckles). The player seeds it from the process generator when
//    the show is prepared, so a show is reproducible from one seed and no
//    drawing thread touches the shared generator.
// The player gives Display and Image the same ShowKey; procedures read the key
// of Image and draw fresh numbers from Display.Random.
struct TWorkBitmap {
    QImage Pixels;
    uint32_t ShowKey = 0;
    LocalRandom Random{0};

    TWorkBitmap() = default;
    TWorkBitmap(int width, int height) : Pixels(width, height, QImage::Format_RGB32) {}

    int width() const { return Pixels.width(); }
    int height() const { return Pixels.height(); }
};

// Picture converted to a work bitmap's pixel format (no copy when it has it).
QImage ToWorkFormat(const QImage &picture);
