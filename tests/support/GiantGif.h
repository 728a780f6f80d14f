#pragma once

#include <QByteArray>

// A GIF of about 66 KB whose screen and one frame declare width × height
// pixels: a header, the frame's descriptor and sub-blocks of junk codes that
// a frame-size check against the file's length counts as data.
inline QByteArray GiantGifBytes(int width, int height)
{
    QByteArray gif("GIF89a", 6);
    const auto word = [&](int v) {
        gif += char(v & 0xFF);
        gif += char(v >> 8);
    };
    word(width);
    word(height);
    gif += QByteArray("\x80\x00\x00", 3) + QByteArray(6, '\xFF');
    gif += ',';
    word(0);
    word(0);
    word(width);
    word(height);
    gif += char(0);
    gif += char(8);
    for (int i = 0; i < 260; ++i)
        gif += char(255) + QByteArray(255, '\0');
    gif += QByteArray("\x00;", 2);
    return gif;
}
