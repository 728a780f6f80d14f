/*
 * Reads one frame of a GIF file through TGIFPicture, cut to the logical screen, and reads the
 * screen size straight from the header without decoding.
 */
#include "compose/GifFrame.h"

#include "gif/GifPicture.h"

#include <QFile>

void LoadGifFrame(const QString &path, QImage &bitmap, int index)
{
    TGIFPicture picture;
    picture.CutFramesToScreen = true;
    picture.LoadFromFile(path);
    // The index is checked only after the whole file has loaded, so a load error is reported
    // first.
    if (index < 0)
        throw QxError(QStringLiteral("gif文件中图片序号不能小于0\r\n") + path);
    const int count = picture.FrameList().FrameTotal();
    if (index >= count)
        throw QxError(QStringLiteral("gif文件中图片序号不能大于或等于") + QString::number(count) + "\r\n" + path);
    bitmap = picture.FrameList().FrameAt(index)->RenderedBitmap().convertToFormat(QImage::Format_BGR888);
}

QSize GifFileScreen(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The ten header bytes are six of signature, then width and height as little-endian 16-bit
    // words; the bytes 0x40 0x01, for example, give 320.
    const QByteArray head = file.read(10);
    if (head.size() < 10 || !head.startsWith("GIF8"))
        return {};
    const auto word = [&head](int at) { return int(uchar(head[at])) | int(uchar(head[at + 1])) << 8; };
    return QSize(word(6), word(8));
}
