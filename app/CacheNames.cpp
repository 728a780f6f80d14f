/*
 * Builds cache paths in the work folder from MD5 hex digests and conversion settings, so the same
 * inputs always give the same file names. A sound list is joined with CR LF before it is hashed,
 * and a clip name joins the hash of the picture's path with its checksum, frame size and frame
 * counts.
 */
#include "app/CacheNames.h"

#include <QCryptographicHash>

QString Md5Text(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString SoundListText(const QStringList &sounds)
{
    QString text;
    // Even the last item gets CR LF, so ["a"] is hashed as "a\r\n".
    for (const QString &sound : sounds)
        text += sound + QStringLiteral("\r\n");
    return text;
}

QString SoundCacheName(const QString &workFolder, const QStringList &sounds)
{
    return workFolder + QStringLiteral("mp3/") + Md5Text(SoundListText(sounds)) + QStringLiteral(".mp3");
}

QString MergedLyricsName(const QString &soundCache)
{
    const qsizetype dot = soundCache.lastIndexOf('.');
    const qsizetype slash = soundCache.lastIndexOf('/');
    // Only a dot after the last slash starts an extension: "x/a.mp3" gives "x/a.lrc", while
    // "x.d/a" gives "x.d/a.lrc".
    const QString base = dot > slash ? soundCache.left(dot) : soundCache;
    return base + QStringLiteral(".lrc");
}

QString ClipCacheFolder(const QString &workFolder)
{
    return workFolder + QStringLiteral("images/");
}

QString ClipCacheName(const QString &workFolder, const TClipSource &source)
{
    return ClipCacheFolder(workFolder) + Md5Text(source.picture) + '-' + source.pictureSum + '-' +
           QString::number(source.frameSize.width()) + 'x' + QString::number(source.frameSize.height()) + '-' +
           QString::number(source.frames) + '-' + QString::number(source.held) + QStringLiteral(".gif");
}
