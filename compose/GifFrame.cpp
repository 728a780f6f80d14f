#include "compose/GifFrame.h"

#include "gif/GifPicture.h"

void LoadGifFrame(const QString &path, QImage &bitmap, int index)
{
    TGIFPicture picture;
    picture.CutFramesToScreen = true;
    picture.LoadFromFile(path);
    if (index < 0)
        throw QxError(QStringLiteral("gif文件中图片序号不能小于0\r\n") + path);
    const int count = picture.FrameList().FrameTotal();
    if (index >= count)
        throw QxError(QStringLiteral("gif文件中图片序号不能大于或等于") + QString::number(count) + "\r\n" + path);
    bitmap = picture.FrameList().FrameAt(index)->RenderedBitmap().convertToFormat(QImage::Format_BGR888);
}
