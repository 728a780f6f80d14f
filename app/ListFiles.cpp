#include "app/ListFiles.h"

#include "platform/RegularFile.h"
#include "platform/SaveFile.h"
#include "platform/Text.h"

#include <QFile>
#include <QFileInfo>

namespace {

// A line that is valid UTF-8 may still be GB18030 written by an older tool:
// when only one of its two readings names an existing file, that one is meant.
QString readListLine(const QByteArray &line)
{
    if (!IsValidUtf8(line))
        return DecodeGb18030(line);
    const QString utf8 = QString::fromUtf8(line);
    if (utf8.size() == line.size() || QFileInfo::exists(utf8))
        return utf8; // ASCII reads alike; an existing file is taken as it is
    const QString gb = DecodeGb18030(line);
    return QFileInfo::exists(gb) ? gb : utf8;
}

} // namespace

QStringList LoadListFile(const QString &path)
{
    if (!IsRegularFile(path))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (const QByteArray &line : SplitByteLines(file.readAll()))
        lines << readListLine(line);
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
