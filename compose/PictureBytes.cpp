/*
 * Reads a picture file whole into a TPictureBytes and turns each failed read status into an error
 * whose message names the path. After each successful read it runs a test-only hook. The hook is a
 * shared function guarded by a mutex: it is copied out under the lock and called outside it, so a
 * running hook never holds the lock and may itself call SetPictureReadHook.
 */
#include "compose/PictureBytes.h"

#include "common/FileChecksum.h"
#include "platform/Error.h"
#include "platform/PictureReader.h"
#include "platform/RegularFile.h"

#include <mutex>

namespace {

std::mutex hookLock;
std::function<void(const QString &)> readHook;

void runReadHook(const QString &path)
{
    std::function<void(const QString &)> hook;
    {
        std::lock_guard guard(hookLock);
        hook = readHook;
    }
    if (hook)
        hook(path);
}

QString notAPicture(const QString &reason, const QString &path)
{
    return QStringLiteral("文件不是合法的图像文件!") + reason + QStringLiteral("\r\n") + path;
}

} // namespace

TPictureBytes ReadPictureBytes(const QString &path)
{
    TPictureBytes picture;
    picture.path = path;
    QString reason;
    // Every status except Read ends in a throw, so the hook and the return are reached only once
    // the bytes are filled.
    switch (ReadRegularFile(path, MaxPictureFileBytes, picture.bytes, reason)) {
    case FileReadStatus::Read:
        break;
    case FileReadStatus::Missing:
        throw QxError(QStringLiteral("文件不存在!") + path);
    case FileReadStatus::NotRegular:
        throw QxError(notAPicture(QStringLiteral("不是普通文件"), path));
    case FileReadStatus::TooLarge:
        throw QxError(notAPicture(QStringLiteral("文件过大"), path));
    case FileReadStatus::Failed:
        throw QxError(notAPicture(reason, path));
    }
    runReadHook(path);
    return picture;
}

QString PictureChecksum(const TPictureBytes &picture)
{
    return BytesChecksumText(picture.bytes);
}

void SetPictureReadHook(std::function<void(const QString &path)> hook)
{
    std::lock_guard guard(hookLock);
    readHook = std::move(hook);
}
