#include "platform/SaveFile.h"

#include "platform/Error.h"

#include <QSaveFile>

void WriteFileAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // Unbuffered: a buffered write that fails only at commit time (a full
    // disk) would not stop QSaveFile from renaming a truncated file in place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw QxError(QStringLiteral("文件保存失败!\r\n") + path + "\r\n" + file.errorString());
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw QxError(QStringLiteral("文件保存失败!\r\n") + path + "\r\n" + file.errorString());
}
