#pragma once

#include "gif/ClipParams.h"

#include <QImage>

#include <array>
#include <atomic>
#include <optional>
#include <vector>

// One clip frame made ready for writing: palette indices and a palette.
struct TClipFrame {
    int width = 0, height = 0;
    int bits = 8;         // of the palette: 2^bits entries are written
    int colorCount = 256; // entries the quantizer filled at most (255 with transparency)
    bool alpha = false;   // the last palette entry stands for transparent pixels
    std::array<uint8_t, 768> palette{}; // red, green, blue; unused entries are 0
    uint8_t background = 0;
    uint8_t transparent = 0;
    std::vector<uint8_t> pixels; // width * height indices, rows top to bottom
};

// Prepares `frame` (any QImage format) with the palette size of
// params.BitsPerSample. A frame with an alpha channel whose values are not
// all 255 gets a reserved transparent entry and sets params.GifTransparent.
// With one bit per pixel a frame of exactly two colours becomes black and
// white (the darker is 0); any other frame is thresholded to black and white
// as the clip's first frame (`firstFrame`), and kept with 8 bits otherwise.
// Returns nothing when `cancel` is set after the colours are chosen or while
// the pixels are mapped. With `pumpRows` the GUI thread's events are served
// once per row. Raises QxError for an empty frame or one larger than a GIF
// can describe.
std::optional<TClipFrame> PrepareClipFrame(const QImage &frame, TIOParamsVals &params, bool firstFrame,
                                           const std::atomic<bool> &cancel, bool pumpRows = false);
