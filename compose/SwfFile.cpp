#include "compose/SwfFile.h"

#include "common/ZlibInflate.h"
#include "platform/Error.h"
#include "platform/RegularFile.h"

#include <QFile>

namespace {
// Inflating more than this, or more than this ratio of the file's size, is
// taken for a damaged length field, not a request for a giant file.
constexpr qint64 MaxInflatedBody = qint64(1) << 30;
constexpr qint64 MaxInflateRatio = 1000;

[[noreturn]] void raiseDamaged(const QString &source)
{
    throw QxError(QStringLiteral("Flash文件损坏!\r\n") + source);
}
} // namespace

int GetSwfKind(const QString &path)
{
    // Never open a FIFO or a device: reading one could wait forever.
    if (!IsRegularFile(path))
        return 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray head = file.read(4);
    if (head.size() < 4)
        return 0;
    if (head.startsWith("FWS"))
        return 1;
    if (head.startsWith("CWS"))
        return 2;
    return 0;
}

void InflateSwf(const QString &source, const QString &target)
{
    if (!IsRegularFile(source))
        throw QxError(QStringLiteral("文件打开失败!\r\n") + source);
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw QxError(QStringLiteral("文件打开失败!\r\n") + source);
    const QByteArray header = in.read(8);
    if (header.size() < 8)
        raiseDamaged(source);
    const auto *b = reinterpret_cast<const unsigned char *>(header.constData());
    const qint64 length = qint64(b[4]) | qint64(b[5]) << 8 | qint64(b[6]) << 16 | qint64(b[7]) << 24;
    if (length < 8 || length - 8 > MaxInflatedBody || length > in.size() * MaxInflateRatio)
        raiseDamaged(source);

    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw QxError(QStringLiteral("文件保存失败!\r\n") + target);
    try {
        const QByteArray fws = QByteArray("FWS") + header.mid(3, 5);
        bool writeFailed = false;
        auto write = [&](const char *data, qint64 size) {
            if (out.write(data, size) != size) {
                writeFailed = true;
                throw QxError(QStringLiteral("文件保存失败!\r\n") + target);
            }
        };
        write(fws.constData(), fws.size());
        try {
            InflateExactly(in, length - 8, write, false);
        } catch (const QxError &) {
            // The inflater's own message does not name the file.
            if (writeFailed)
                throw;
            raiseDamaged(source);
        }
        if (!out.flush())
            throw QxError(QStringLiteral("文件保存失败!\r\n") + target);
    } catch (...) {
        out.close();
        QFile::remove(target);
        throw;
    }
}
