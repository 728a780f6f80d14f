#include "app/ListFiles.h"

#include "platform/SaveFile.h"
#include "platform/Text.h"

QStringList LoadListFile(const QString &path)
{
    QString text;
    if (!ReadTextFile(path, text) || text.isEmpty())
        return {};
    // Lines end at CR, LF or CR LF; the line end after the last line does
    // not start another line.
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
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
