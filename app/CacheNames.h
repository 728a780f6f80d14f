#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

// Names of the files a conversion caches in the work folder, so a repeated
// conversion reuses them. The work folder ends in "/".

// 32 lower-case hexadecimal digits of the MD5 of the text's UTF-8 bytes.
QString Md5Text(const QString &text);

// Every item followed by CR LF, in list order.
QString SoundListText(const QStringList &sounds);

// The merged soundtrack of a sound list: "mp3/" + MD5 of the list text + ".mp3".
QString SoundCacheName(const QString &workFolder, const QStringList &sounds);

// The lyrics beside a merged soundtrack: the same name with ".lrc".
QString MergedLyricsName(const QString &soundCache);

// The folder of the effect clips.
QString ClipCacheFolder(const QString &workFolder);

// Everything an effect clip's pixels depend on. A kept clip is reused only
// when all of it is the same, so a picture changed in place (edited, turned
// by the rotation commands, which keep the file's times) or another frame
// size or frame count simply names another clip.
struct TClipSource {
    QString picture;    // the picture's full path
    QString pictureSum; // checksum of the bytes the clip is made from (PictureChecksum)
    QSize frameSize;    // the output frame the picture is fitted to
    int frames = 0;     // frames of one slot
    int held = 0;       // frames at the clip's end that hold the whole picture
};

// A picture's effect clip: "images/" + MD5 of the full path + the picture's
// checksum + W "x" H + frames + held frames + ".gif". Keyed on the full
// path, so two pictures with the same file name in different folders never
// share a clip.
QString ClipCacheName(const QString &workFolder, const TClipSource &source);
