#include "app/ListFiles.h"

#include "platform/SaveFile.h"
#include "platform/Text.h"

QStringList LoadListFile(const QString &path)
{
    QString text;
    if (!ReadTextFile(path, text) || text.isEmpty())
        return {};
    QStringList lines = text.split(QLatin1Char('\n'));
    // The line end after the last line does not start another line.
    if (lines.last().isEmpty())
        lines.removeLast();
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return lines;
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
