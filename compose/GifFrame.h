#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Loads frame `index` of a GIF file through the program's GIF codec: the
// frame's own picture (not composed over earlier frames), 24-bit, cut to the
// logical screen: what is decoded follows what can be seen, however large the
// frames declare themselves. A frame wholly off the screen keeps one pixel.
// Raises the codec's error for a file it cannot read and
// "gif文件中图片序号..." for an index outside the file's frames.
void LoadGifFrame(const QString &path, QImage &bitmap, int index);

// The logical screen a GIF file's header declares, read without decoding
// anything (the screen the program's GIF loader composes frames on); invalid
// when the file does not start as a GIF.
QSize GifFileScreen(const QString &path);
