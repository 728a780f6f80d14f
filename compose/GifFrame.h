#pragma once

#include <QImage>
#include <QString>

// Loads frame `index` of a GIF file through the program's GIF codec: the
// frame's own picture (not composed over earlier frames), 24-bit, cut to the
// logical screen: what is decoded follows what can be seen, however large the
// frames declare themselves. A frame wholly off the screen keeps one pixel.
// Raises the codec's error for a file it cannot read and
// "gif文件中图片序号..." for an index outside the file's frames.
void LoadGifFrame(const QString &path, QImage &bitmap, int index);
