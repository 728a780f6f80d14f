#pragma once

#include <QString>

// The open-dialog filter of every picture format the program can read:
// "所有图片格式 (*.bmp;*.gif;...)|*.bmp;*.gif;...|BMP (*.bmp)|*.bmp|...".
// Item 1 of the text split at "|" is the pattern list of all formats.
QString PictureFileFilter();
