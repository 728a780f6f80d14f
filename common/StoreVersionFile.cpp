#include "common/StoreVersionFile.h"

#include "platform/Error.h"
#include "platform/SaveFile.h"
#include "platform/Text.h"

#include <QFileInfo>
#include <QStringList>

namespace {
// Index of the "[section]" line, or -1.
qsizetype findSection(const QStringList &lines, const QString &section)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = TrimBlanks(lines[i]);
        if (line.startsWith('[') && line.endsWith(']') &&
            SameTextAscii(line.mid(1, line.size() - 2), section))
            return i;
    }
    return -1;
}

bool isSectionLine(const QString &line)
{
    return TrimBlanks(line).startsWith('[');
}

// Index of the "ver=" line inside the section that starts after `header`, or -1.
qsizetype findVersionKey(const QStringList &lines, qsizetype header)
{
    for (qsizetype i = header + 1; i < lines.size() && !isSectionLine(lines[i]); ++i) {
        const qsizetype eq = lines[i].indexOf('=');
        if (eq > 0 && SameTextAscii(TrimBlanks(lines[i].left(eq)), QStringLiteral("ver")))
            return i;
    }
    return -1;
}

QStringList readLines(const QString &iniPath)
{
    if (!QFileInfo::exists(iniPath))
        return {};
    QString text;
    if (!ReadTextFile(iniPath, text))
        throw QxError(QStringLiteral("文件读取失败!\r\n") + iniPath);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}
} // namespace

QString ReadStoreVersion(const QString &iniPath, const QString &section)
{
    const QStringList lines = readLines(iniPath);
    const qsizetype header = findSection(lines, section);
    if (header < 0)
        return {};
    const qsizetype key = findVersionKey(lines, header);
    return key < 0 ? QString() : lines[key].mid(lines[key].indexOf('=') + 1);
}

void WriteStoreVersion(const QString &iniPath, const QString &section, const QString &version)
{
    QStringList lines = readLines(iniPath);
    const QString entry = QStringLiteral("ver=") + version;
    const qsizetype header = findSection(lines, section);
    if (header < 0) {
        lines << '[' + section + ']' << entry;
    } else if (const qsizetype key = findVersionKey(lines, header); key >= 0) {
        lines[key] = entry;
    } else {
        lines.insert(header + 1, entry);
    }
    WriteFileAtomically(iniPath, (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
}
