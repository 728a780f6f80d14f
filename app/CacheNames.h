#pragma once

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

// A picture's effect clip: "images/" + MD5 of the picture's full path + ".gif".
// Keyed on the full path, so two pictures with the same file name in
// different folders never share a clip.
QString ClipCacheName(const QString &workFolder, const QString &picturePath);
