#include "platform/ImagingIO.h"

#include "platform/Error.h"
#include "platform/FlattenImage.h"
#include "platform/PictureCutShort.h"
#include "platform/PictureReader.h"
#include "platform/RegularFile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <memory>
#include <utility>

namespace {

std::unique_ptr<QImageReader> OpenReader(const QString &path)
{
    RaiseImageAllocationLimit();
    // Never opened unless a regular file: a FIFO would block the reader.
    if (!IsRegularFile(path))
        throw QxError(QStringLiteral("不是普通文件"));
    // The extension's decoder is tried first and the content decides when it
    // does not fit: formats without a signature (TGA) are found that way.
    auto reader = std::make_unique<QImageReader>(path);
    reader->setAutoTransform(false);
    if (!reader->canRead())
        throw QxError(reader->errorString());
    return reader;
}

// Bytes in memory and a reader of them, chosen as OpenReader chooses one.
struct BytesReader {
    QBuffer buffer;
    std::unique_ptr<QImageReader> reader; // goes before the buffer it reads

    BytesReader(const QByteArray &bytes, const QString &fileName)
    {
        RaiseImageAllocationLimit();
        buffer.setData(bytes); // shared, not copied
        buffer.open(QIODevice::ReadOnly);
        const QByteArray extension = QFileInfo(fileName).suffix().toLower().toLatin1();
        if (!extension.isEmpty()) {
            reader = std::make_unique<QImageReader>(&buffer, extension);
            reader->setAutoTransform(false);
            if (reader->canRead())
                return;
            buffer.seek(0);
        }
        reader = std::make_unique<QImageReader>(&buffer);
        reader->setAutoTransform(false);
        if (!reader->canRead())
            throw QxError(reader->errorString());
    }
};

// Positions the reader on image `index`; false when there is no such image.
bool SeekImage(QImageReader &reader, int index, int count)
{
    if (index < 0 || index >= count)
        return false;
    return index == 0 || reader.jumpToImage(index);
}

ImagingHeader ReadHeader(QImageReader &reader, int index)
{
    ImagingHeader header;
    header.format = reader.format();
    // A decodable file whose decoder cannot count its images holds one.
    header.imageCount = std::max(reader.imageCount(), 1);
    if (index == 0) {
        header.size = reader.size();
        if (!header.size.isValid()) // a decoder that tells no size before decoding (ICNS)
            header.size = reader.read().size();
    } else if (SeekImage(reader, index, header.imageCount)) {
        header.size = reader.size();
        if (!header.size.isValid())
            header.size = reader.read().size();
    } else if (index > 0 && index < header.imageCount) {
        // Decoders that cannot seek (GIF) give the size by decoding up to it.
        QImage image;
        for (int i = 0; i <= index; ++i)
            image = reader.read();
        header.size = image.size();
    }
    return header;
}

} // namespace

ImagingHeader ImagingReadHeader(const QString &path, int index)
{
    return ReadHeader(*OpenReader(path), index);
}

ImagingHeader ImagingReadHeader(const QByteArray &bytes, const QString &fileName, int index)
{
    return ReadHeader(*BytesReader(bytes, fileName).reader, index);
}

QImage ImagingLoadImage(const QByteArray &bytes, const QString &fileName, int index, float &dpi, bool keepAlpha)
{
    BytesReader opened(bytes, fileName);
    QImageReader &reader = *opened.reader;
    const int count = std::max(reader.imageCount(), 1);
    if (index < 0 || index >= count)
        throw QxError(QStringLiteral("image index %1 out of range").arg(index));
    if (IsPictureCutShort(bytes, index))
        throw QxError(QStringLiteral("图像数据不完整"));
    QImage image;
    if (SeekImage(reader, index, count)) {
        CheckPicturePixels(reader.size());
        image = reader.read();
    } else {
        for (int i = 0; i <= index; ++i) {
            CheckPicturePixels(reader.size());
            image = reader.read();
        }
    }
    if (image.isNull())
        throw QxError(reader.errorString());
    dpi = ImageDpi(image);
    if (keepAlpha && image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_ARGB32);
    return FlattenOverWhite(std::move(image));
}

QByteArray ImagingEncode(const QImage &image, const QString &fileName, int jpegQuality)
{
    const QByteArray format = QFileInfo(fileName).suffix().toLower().toLatin1();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (format == "jpg" || format == "jpeg")
        writer.setQuality(jpegQuality);
    if (!writer.canWrite() || !writer.write(image))
        throw QxError(writer.errorString());
    return bytes;
}
