/*
 * Shares picture-size limits and dpi conversion with the other readers, and implements
 * PictureReader. It holds the file's bytes and reads them through an in-memory buffer, accepting
 * only a fixed list of decoder formats. Frames are decoded by seeking where the decoder allows,
 * otherwise by reading forward, reopening from the first frame when asked to go back. nextFrame_
 * follows the decoder's position across calls.
 */
#include "platform/PictureReader.h"

#include "platform/FlattenImage.h"
#include "platform/PictureCutShort.h"
#include "platform/RegularFile.h"

#include <QBuffer>
#include <QImageReader>

#include <mutex>
#include <utility>

namespace {

const double kInchesPerMetre = 0.0254;

bool IsGdiplusFormat(const QByteArray &format)
{
    static const QByteArray known[] = {"bmp", "dib", "gif", "jpeg", "jpg", "png", "tif", "tiff", "ico"};
    for (const QByteArray &k : known)
        if (format == k)
            return true;
    return false;
}

} // namespace

void RaiseImageAllocationLimit()
{
    // In megabytes; enough for a 500-megapixel picture at 4 bytes a pixel.
    // Set once, so readers on other threads never race on it.
    static std::once_flag once;
    std::call_once(once, [] {
        // Only ever raised: a larger limit set elsewhere is kept.
        if (QImageReader::allocationLimit() < 2048)
            QImageReader::setAllocationLimit(2048);
    });
}

void CheckPicturePixels(const QSize &size)
{
    // Multiplied in 64 bits, as 50000×50000 overflows int.
    if (qint64(size.width()) * qint64(size.height()) > MaxPicturePixels)
        throw QxError(QStringLiteral("图像过大(%1×%2像素)").arg(size.width()).arg(size.height()));
}

float ImageDpi(const QImage &image)
{
    const int perMetre = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() : image.dotsPerMeterY();
    // A common 3780 dots per metre gives 96.012, about 96 dpi; no resolution in either direction
    // gives 0.
    return perMetre > 0 ? float(perMetre * kInchesPerMetre) : 0.0f;
}

namespace {

QByteArray readWhole(const QString &path)
{
    QByteArray bytes;
    QString reason;
    // Each read outcome becomes a GDI+ status name; a failed read drops the system's reason.
    switch (ReadRegularFile(path, MaxPictureFileBytes, bytes, reason)) {
    case FileReadStatus::Read:
        return bytes;
    case FileReadStatus::Missing:
    case FileReadStatus::NotRegular:
        throw EGdiplusException(QStringLiteral("FileNotFound"));
    case FileReadStatus::TooLarge:
        throw EGdiplusException(QStringLiteral("OutOfMemory"));
    case FileReadStatus::Failed:
        break;
    }
    throw EGdiplusException(QStringLiteral("Win32Error"));
}

} // namespace

PictureReader::PictureReader(const QString &path) : PictureReader(path, readWhole(path)) {}

PictureReader::PictureReader(const QString &path, const QByteArray &bytes) : path_(path), bytes_(bytes)
{
    RaiseImageAllocationLimit();
    open();
    if (!reader_->canRead())
        throw EGdiplusException(QStringLiteral("UnknownImageFormat"));
    if (!IsGdiplusFormat(reader_->format()))
        throw EGdiplusException(QStringLiteral("UnknownImageFormat"));
    // A count below 1 is taken as one frame.
    frameCount_ = std::max(reader_->imageCount(), 1);
    frameSize_ = reader_->size();
}

PictureReader::~PictureReader() = default;

void PictureReader::open()
{
    // The reader keeps a pointer to the buffer, so it goes first; a fresh buffer also restarts
    // decoding at byte 0.
    reader_.reset(); // before the buffer it reads
    buffer_ = std::make_unique<QBuffer>();
    buffer_->setData(bytes_); // shared, not copied
    buffer_->open(QIODevice::ReadOnly);
    reader_ = std::make_unique<QImageReader>(buffer_.get());
    reader_->setDecideFormatFromContent(true);
    reader_->setAutoTransform(false);
}

QImage PictureReader::readFrame(int index, float &dpi, bool keepOpaque32)
{
    if (index < 0 || index >= frameCount_)
        throw EGdiplusException(QStringLiteral("InvalidParameter"));
    // Some decoders (TIFF) stay on the page just read, so a read that follows
    // another one seeks too.
    if (index != nextFrame_ || nextFrame_ > 0) {
        if (reader_->jumpToImage(index)) {
            nextFrame_ = index;
        } else if (index < nextFrame_) {
            // Sequential formats (GIF) start again from the first frame.
            open();
            nextFrame_ = 0;
        }
    }
    if (IsPictureCutShort(bytes_, index))
        throw EGdiplusException(QStringLiteral("OutOfMemory")); // as for data the decoder cannot read
    QImage frame;
    while (nextFrame_ <= index) {
        // The header size is checked before each decode, skipped frames too, so a giant frame is
        // refused before memory is taken for it.
        if (reader_->size().isValid() && qint64(reader_->size().width()) * reader_->size().height() > MaxPicturePixels)
            throw EGdiplusException(QStringLiteral("OutOfMemory"));
        frame = reader_->read();
        if (frame.isNull())
            throw EGdiplusException(QStringLiteral("OutOfMemory"));
        ++nextFrame_;
    }
    dpi = ImageDpi(frame);
    if (keepOpaque32 && frame.format() == QImage::Format_RGB32)
        return frame;
    return FlattenOverWhite(std::move(frame));
}
