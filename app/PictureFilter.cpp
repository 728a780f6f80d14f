/*
 * Builds the open-dialog filter from the image formats Qt's reader reports plus GIF: one
 * all-formats entry, then one entry per extension.
 */
#include "app/PictureFilter.h"

#include <QImageReader>
#include <QStringList>

#include <algorithm>

QString PictureFileFilter()
{
    QStringList extensions;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        extensions << QString::fromLatin1(format).toLower();
    // GIF files are read by the program's own codec whatever Qt offers.
    extensions << QStringLiteral("gif");
    std::sort(extensions.begin(), extensions.end());
    // Sorting, then std::unique, drops duplicates such as a gif that Qt reports as well, so each
    // extension appears once in both parts.
    extensions.erase(std::unique(extensions.begin(), extensions.end()), extensions.end());

    QStringList patterns;
    for (const QString &ext : extensions)
        patterns << QStringLiteral("*.") + ext;
    const QString all = patterns.join(QLatin1Char(';'));
    QString filter = QStringLiteral("所有图片格式 (%1)|%1").arg(all);
    for (const QString &ext : extensions)
        filter += QStringLiteral("|%1 (*.%2)|*.%2").arg(ext.toUpper(), ext);
    return filter;
}
