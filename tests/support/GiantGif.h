#pragma once

#include <QByteArray>

// "GIF89a", a screen of screenWidth × screenHeight with a global table of
// the two colours `colours` (6 bytes), and the descriptor of one frame of
// width × height at the corner, without a local table.
inline QByteArray GiantGifStart(int screenWidth, int screenHeight, const QByteArray &colours, int width, int height)
{
    QByteArray gif("GIF89a", 6);
    const auto word = [&](int v) {
        gif += char(v & 0xFF);
        gif += char(v >> 8);
    };
    word(screenWidth);
    word(screenHeight);
    gif += QByteArray("\x80\x00\x00", 3) + colours;
    gif += ',';
    word(0);
    word(0);
    word(width);
    word(height);
    gif += char(0);
    return gif;
}

// A GIF of about 66 KB whose screen and one frame declare width × height
// pixels: a header, the frame's descriptor and sub-blocks of junk codes that
// a frame-size check against the file's length counts as data.
inline QByteArray GiantGifBytes(int width, int height)
{
    QByteArray gif = GiantGifStart(width, height, QByteArray(6, '\xFF'), width, height);
    gif += char(8);
    for (int i = 0; i < 260; ++i)
        gif += char(255) + QByteArray(255, '\0');
    gif += QByteArray("\x00;", 2);
    return gif;
}

// A GIF of 35 bytes whose one frame declares width × height pixels from the
// corner of a screenWidth × screenHeight screen (a table of black and white):
// its data codes the frame's first pixel white and ends, so the rest of the
// frame is black.
inline QByteArray GiantFrameGifBytes(int screenWidth, int screenHeight, int width, int height)
{
    QByteArray gif = GiantGifStart(screenWidth, screenHeight, QByteArray("\x00\x00\x00\xFF\xFF\xFF", 6), width, height);
    // Code size 2: the codes clear (4), 1, end (5), three bits each.
    gif += QByteArray("\x02\x02\x4C\x01\x00;", 6);
    return gif;
}
