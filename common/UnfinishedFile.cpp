#include "common/UnfinishedFile.h"

#include "common/Paths.h"

QString UnfinishedFileName(const QString &target, const QString &ext)
{
    return GetPathFolder(target) + GetPathFileName(target) + QStringLiteral(".partial") +
           (ext.isEmpty() ? GetPathFileExt(target) : ext);
}
