#include "app/ListFiles.h"

#include "platform/SaveFile.h"
#include "platform/Text.h"

QStringList LoadListFile(const QString &path)
{
    QString text;
    if (!ReadTextFile(path, text) || text.isEmpty())
        return {};
    return SplitTextLines(text);
}

void SaveListFile(const QString &path, const QStringList &items)
{
    QByteArray bytes;
    for (const QString &item : items) {
        bytes += item.toUtf8();
        bytes += '\n';
    }
    WriteFileAtomically(path, bytes);
}
