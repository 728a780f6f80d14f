#include "app/PictureCheck.h"

#include "compose/Pictures.h"
#include "platform/Error.h"

#include <QSet>

#include <algorithm>

void CheckPicturesReadable(const QStringList &pictures, qsizetype count)
{
    QSet<QString> checked;
    for (qsizetype i = 0; i < std::min(count, pictures.size()); ++i) {
        const QString &path = pictures[i];
        if (checked.contains(path))
            continue;
        checked.insert(path);
        if (!GetPictureSize(path).isEmpty())
            continue;
        // The size routine keeps its reason to itself; the frame count's
        // reading of the same header names it.
        GetPictureFrameCount(path);
        throw QxError(QStringLiteral("文件不是合法的图像文件!\r\n") + path);
    }
}
