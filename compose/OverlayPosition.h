#pragma once

#include <QPoint>
#include <QSize>

#include <optional>

// Where an overlay goes on a frame. The values are the item indexes of the main
// window's position radio groups, so a group's index converts directly.
enum OverlayPosition : int {
    opTopLeft = 0,
    opMiddleLeft = 1,
    opBottomLeft = 2,
    opTopCenter = 3,
    opCenter = 4,
    opBottomCenter = 5,
    opTopRight = 6,
    opMiddleRight = 7,
    opBottomRight = 8,
    opRandom = 9,
    opGivenXY = 10,
    opNone = 11,
};

// The top-left corner of an overlay of the given size on a frame of the given
// size. Edge codes touch the frame's edges; centring truncates toward zero, so
// an overlay larger than the frame gets a negative offset of half the excess.
// opRandom draws x, then y, from the process-wide generator and keeps the
// overlay inside the frame when it fits. opGivenXY returns `given`. opNone,
// and any code outside 0..11, returns nothing: the overlay is not drawn.
std::optional<QPoint> OverlayOrigin(int position, QSize frame, QSize overlay, QPoint given);
