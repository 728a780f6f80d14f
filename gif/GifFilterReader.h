#pragma once

#include "gif/ClipParams.h"

#include <QIODevice>
#include <QImage>

// The GIF reader of the imaging layer. Reads the GIF that starts at the
// device's position: fills `params` (screen, version, comments, and the
// parameters of frame params.GifImageIndex), sets `count` to the number of
// images met and, unless `paramsOnly`, decodes that frame into `bitmap`:
// Format_Mono for a black-and-white frame, Format_Indexed8 with
// params.KeepPalette, else Format_BGR888. Unless `noMask`, a transparent
// frame with transparent pixels gets a Format_Grayscale8 `mask` (255 opaque,
// 0 transparent); otherwise `mask` is left null.
// Failures (no GIF signature, nothing after the header, a frame the decoder
// rejects, a frame size its data cannot fill or one over MaxPicturePixels)
// set the progress record's cancel flag;
// a short file ends the read quietly with what was read.
void ReadGifStream(QIODevice &stream, QImage &bitmap, int &count, bool noMask, QImage &mask, bool paramsOnly,
                   const TClipProgress &progress, TIOParamsVals &params);
