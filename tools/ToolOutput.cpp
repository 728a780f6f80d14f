#include "tools/ToolOutput.h"

#include "common/SameFile.h"
#include "platform/Error.h"

// Refuses a conversion whose target, or the unfinished file written first, is the same file as its
// source.
void CheckOutputIsNotSource(const QString &source, const QString &target, const QString &partial)
{
    if (IsSameFile(source, target) || IsSameFile(source, partial))
        throw QxError(QStringLiteral("输出文件不能是输入文件!\r\n") + target);
}
