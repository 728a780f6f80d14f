#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// A picture file read once, whole: the bytes its picture is decoded from and
// the bytes whose checksum names whatever is made of it (an effect clip, a
// picture handed over), so the two can never be of different versions of
// the file.
struct TPictureBytes {
    QString path; // as given: errors name it, its extension picks a decoder
    QByteArray bytes;
};

// Reads the picture file at `path` through one open, symbolic links followed
// (a picture reached through a link is the picture it points to). Only a
// regular file is opened, so a FIFO never blocks the read; a file over
// MaxPictureFileBytes is refused. Raises the picture loaders' errors:
// "文件不存在!" + path, or "文件不是合法的图像文件!" + the reason + "\r\n" + path.
TPictureBytes ReadPictureBytes(const QString &path);

// The checksum text of the bytes (BytesChecksumText).
QString PictureChecksum(const TPictureBytes &picture);

// Tests only: `hook` runs with the path each time ReadPictureBytes has read a
// file, before its bytes are used, so a test can change the file between the
// read and the decode. An empty function removes it.
void SetPictureReadHook(std::function<void(const QString &path)> hook);
