#pragma once

#include "app/OutputFrameSize.h"
#include "compose/FrameOverlays.h"

#include <QString>

class TForm1;

// The overlay settings of the main window's pages, as the preview and the
// encoded frames read them.
struct FrameOverlaySettings {
    bool maskOn = false;          // ck_frame
    QString maskPath;             // e_frame
    QString watermarkPath;        // e_image
    int watermarkPercent = 100;   // e_sfbl
    OverlayPlace watermarkPlace;  // rg_image, e_x_i, e_y_i
    QString text;                 // e_text
    OverlayFont textFont;         // e_text's font and colour
    OverlayPlace textPlace;       // rg_text, e_x_t, e_y_t
    QString lyricSample;          // e_lrc's own text
    OverlayFont lyricFont;        // e_lrc's font and colour
    OverlayPlace lyricPlace;      // rg_lrc, e_x_l, e_y_l
    OverlayFont timeFont;         // e_time's font and colour
    OverlayPlace timePlace;       // rg_time, e_time_x, e_time_y
};

FrameOverlaySettings ReadOverlaySettings(const TForm1 &form);

// The size settings of the "参数设置" page (cb_size, e_w, e_h, ck_size).
OutputSizeSettings ReadOutputSizeSettings(const TForm1 &form);
