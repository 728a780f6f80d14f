#include "platform/SaveFile.h"

#include "platform/Error.h"

#include <QSaveFile>

void WriteFileAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw QxError(QStringLiteral("文件保存失败!\r\n") + path + "\r\n" + file.errorString());
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw QxError(QStringLiteral("文件保存失败!\r\n") + path + "\r\n" + file.errorString());
}
