#include "common/UnfinishedFile.h"

#include "common/FileUtils.h"
#include "common/Paths.h"
#include "common/SameFile.h"
#include "platform/Error.h"
#include "platform/SaveFile.h"

QString UnfinishedFileName(const QString &target, const QString &ext)
{
    return GetPathFolder(target) + GetPathFileName(target) + QStringLiteral(".partial") +
           (ext.isEmpty() ? GetPathFileExt(target) : ext);
}

void CheckOutputIsNotInput(const QString &target, const QStringList &inputs, const QString &ext)
{
    const QString unfinished = UnfinishedFileName(target, ext);
    if (!FindSameFile(target, inputs).isEmpty() || !FindSameFile(unfinished, inputs).isEmpty())
        throw QxError(QStringLiteral("输出文件不能是输入文件!\r\n") + target);
}

bool WriteThroughUnfinishedFile(const QString &target, const QStringList &inputs,
                                const std::function<void(const QString &unfinished)> &write, const QString &ext)
{
    CheckOutputIsNotInput(target, inputs, ext);
    // Known before any work is done, not after the whole conversion.
    const QString folder = GetPathFolder(target);
    if (!folder.isEmpty() && GetPathKind(folder) != 2)
        throw QxError(QStringLiteral("输出目录不存在!\r\n") + target);
    const QString unfinished = UnfinishedFileName(target, ext);
    DeleteFileChecked(unfinished, true);
    try {
        write(unfinished);
    } catch (const QxError &e) {
        DeleteFileChecked(unfinished, false);
        // The user knows the file by the name they chose.
        throw QxError(QString(e.message()).replace(unfinished, target));
    } catch (...) {
        DeleteFileChecked(unfinished, false);
        throw;
    }
    if (GetPathKind(unfinished) != 1)
        return false;
    if (!ReplaceFileWith(target, unfinished)) {
        DeleteFileChecked(unfinished, false);
        throw QxError(QStringLiteral("文件改名失败\r\n") + target);
    }
    return true;
}
