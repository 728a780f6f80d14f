// The picture on the system clipboard.
#include "gif/GifPicture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <memory>

namespace {

// The whole GIF file goes under this MIME type, so LoadFromClipboardFormat can restore every
// frame.
const QString GifMimeType = QStringLiteral("image/gif");

// Null unless the application is a QGuiApplication, the only kind that offers a clipboard.
QClipboard *Clipboard()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

} // namespace

void TGIFPicture::SaveToClipboardFormat()
{
    if (GetEmpty())
        return;
    QClipboard *clipboard = Clipboard();
    if (!clipboard)
        RaiseGifError(GifMsg::ClipboardStoreFailed);
    // The unique_ptr frees the data if SaveToBytes throws; setMimeData takes it over through
    // release.
    auto data = std::make_unique<QMimeData>();
    data->setData(GifMimeType, SaveToBytes());
    // A plain image goes alongside: the composed bitmap, else the first frame's rendering, and
    // none when both are null.
    QImage image = ComposedBitmap;
    if (image.isNull())
        image = FrameList().FrameAt(0)->RenderedBitmap();
    if (!image.isNull())
        data->setImageData(image);
    clipboard->setMimeData(data.release());
}

void TGIFPicture::LoadFromClipboardFormat()
{
    QClipboard *clipboard = Clipboard();
    const QMimeData *data = clipboard ? clipboard->mimeData() : nullptr;
    if (data && data->hasFormat(GifMimeType)) {
        LoadFromBytes(data->data(GifMimeType));
        return;
    }
    if (data && data->hasImage()) {
        Assign(qvariant_cast<QImage>(data->imageData()));
        return;
    }
    RaiseGifError(GifMsg::UnsupportedClipboardFormat);
}
