#include "compose/MediaProbe.h"

#include "platform/RegularFile.h"

#include "common/FileUtils.h"
#include "common/MessagePump.h"
#include "common/Paths.h"
#include "compose/SwfFile.h"
#include "platform/Error.h"

#include <QFile>

#include <sys/stat.h>

namespace {
[[noreturn]] void fail(TMultiMediaInfo &info, const QString &message)
{
    info.InfoText = message;
    throw QxError(message);
}

// The message of the exception being handled.
QString currentMessage()
{
    try {
        throw;
    } catch (const std::exception &e) {
        return ExceptionMessage(e);
    } catch (...) {
        return QString();
    }
}
} // namespace

bool GetMultiMediaInfo(TMediaProbeAccess &encoder, const QString &path, TMultiMediaInfo &info)
{
    info = TMultiMediaInfo();

    // Only regular files: opening a FIFO or a device could wait forever.
    qint64 size = 0;
    if (!IsRegularFile(path, size))
        fail(info, QStringLiteral("文件不存在!\r\n") + path);
    if (size == 0)
        fail(info, QStringLiteral("文件为空!\r\n") + path);

    QString probePath = path;
    QString copy;
    if (GetPathFileExt(path) == QLatin1String(".swf") && GetSwfKind(path) == 2) {
        copy = MakeTempFileName(QStringLiteral("GetMultiMediaInfo"), QStringLiteral(".swf"));
        probePath = copy;
    }

    try {
        if (!copy.isEmpty())
            InflateSwf(path, copy);
        encoder.ClearTasks();
        PumpMessages();
        if (!encoder.LoadFile(probePath))
            fail(info, QStringLiteral("文件打开失败!\r\n") + path + QStringLiteral("\r\n") +
                           encoder.LastErrorMessage());
        FillMultiMediaInfo(encoder.ReadRecord(), info);
    } catch (...) {
        // Errors raised below (a damaged Flash file) leave their message too.
        if (info.InfoText.isEmpty())
            info.InfoText = currentMessage();
        try {
            encoder.CloseFile();
        } catch (...) {
        }
        // The first error is the one to report; the copy goes quietly.
        if (!copy.isEmpty())
            DeleteFileChecked(copy, false);
        throw;
    }
    encoder.CloseFile();
    if (!copy.isEmpty())
        DeleteFileChecked(copy, true);
    return true;
}
