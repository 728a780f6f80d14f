/*
 * Wraps one libexif block and its allocator: fromJpeg reads the block from a JPEG's bytes, the
 * setters edit the orientation and thumbnail, and embedInJpeg writes it back. Both pointers are
 * owned; moves hand them over, and the destructor releases whatever the object still holds.
 * embedInJpeg serialises the block with saveBlock and passes it to ReplaceJpegExifSegment, which
 * walks the JPEG's header segments and splices the new APP1 in place of any old EXIF segment. The
 * thumbnail lives in the block's own data and size fields and is allocated and freed through mem_.
 */
#include "platform/ExifMetadata.h"

#include "platform/ImageResample.h"

#include <libexif/exif-data.h>
#include <libexif/exif-mem.h>
#include <libexif/exif-utils.h>

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <cmath>
#include <cstring>
#include <utility>

namespace {

// 65535, the largest value of the length field, minus the 2 bytes the field itself takes.
const unsigned kMaxSegmentPayload = 65533; // a JPEG segment length field counts itself
// Far beyond any real EXIF thumbnail (160 x 120 is usual).
const qint64 kMaxThumbnailPixels = 2048 * 2048;

ExifEntry *FindEntry(ExifData *data, ExifIfd ifd, ExifTag tag)
{
    // A null block answers null, as it does after the object has been moved from.
    return data ? exif_content_get_entry(data->ifd[ifd], tag) : nullptr;
}

// Offsets of the segments of a JPEG up to its scan data.
struct Segment {
    int start;   // offset of the 0xFF marker byte
    int length;  // marker and payload
    uchar marker;
};

// The segment must hold at least 10 bytes (marker, length and the 6-byte tag) before the tag is
// compared.
bool IsExifApp1(const QByteArray &jpeg, const Segment &s)
{
    return s.marker == 0xE1 && s.length >= 10 && std::memcmp(jpeg.constData() + s.start + 4, "Exif\0\0", 6) == 0;
}

} // namespace

ExifMetadata::ExifMetadata() : mem_(exif_mem_new_default())
{
    // The block allocates through mem_, so its entries and thumbnail are freed through the same
    // allocator.
    data_ = exif_data_new_mem(mem_);
    // Keep the block as it is: no tags dropped, none added or "fixed".
    exif_data_unset_option(data_, EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    exif_data_unset_option(data_, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
}

ExifMetadata::~ExifMetadata()
{
    // Either pointer is null after the object has been moved from.
    if (data_)
        exif_data_unref(data_);
    if (mem_)
        exif_mem_unref(mem_);
}

// The source is left with null pointers, so its destructor releases nothing.
ExifMetadata::ExifMetadata(ExifMetadata &&other) noexcept
    : mem_(std::exchange(other.mem_, nullptr)), data_(std::exchange(other.data_, nullptr))
{
}

ExifMetadata &ExifMetadata::operator=(ExifMetadata &&other) noexcept
{
    // The previous block goes to other and is released when other is destroyed.
    std::swap(mem_, other.mem_);
    std::swap(data_, other.data_);
    return *this;
}

ExifMetadata ExifMetadata::fromJpeg(const QByteArray &jpeg)
{
    ExifMetadata meta;
    // Bytes that do not start with SOI (0xFF 0xD8) give an empty block without calling libexif.
    if (jpeg.size() > 4 && uchar(jpeg[0]) == 0xFF && uchar(jpeg[1]) == 0xD8)
        exif_data_load_data(meta.data_, reinterpret_cast<const unsigned char *>(jpeg.constData()),
                            unsigned(jpeg.size()));
    return meta;
}

bool ExifMetadata::isEmpty() const
{
    if (!data_)
        return true;
    // A thumbnail on its own, or any entry in any IFD, makes the block non-empty.
    if (data_->data && data_->size)
        return false;
    for (ExifContent *content : data_->ifd)
        if (content && content->count)
            return false;
    return true;
}

QString ExifMetadata::dateTime() const
{
    ExifEntry *e = FindEntry(data_, EXIF_IFD_0, EXIF_TAG_DATE_TIME);
    if (!e || e->format != EXIF_FORMAT_ASCII || !e->data)
        return QString();
    const char *text = reinterpret_cast<const char *>(e->data);
    // The stored text need not end in a NUL, so its length is capped at the entry's size.
    return QString::fromLatin1(text, int(strnlen(text, e->size)));
}

int ExifMetadata::orientation() const
{
    ExifEntry *e = FindEntry(data_, EXIF_IFD_0, EXIF_TAG_ORIENTATION);
    // An entry of another format, or one shorter than one SHORT, counts as absent. The value is
    // read in the block's own byte order.
    if (!e || e->format != EXIF_FORMAT_SHORT || e->components < 1 || e->size < 2)
        return 0;
    return exif_get_short(e->data, exif_data_get_byte_order(data_));
}

void ExifMetadata::setOrientation(int value)
{
    ExifEntry *e = FindEntry(data_, EXIF_IFD_0, EXIF_TAG_ORIENTATION);
    // An entry of the wrong shape is removed and a fresh one is made below, so the write goes into
    // a new orientation entry.
    if (e && (e->format != EXIF_FORMAT_SHORT || e->components < 1 || e->size < 2)) {
        exif_content_remove_entry(data_->ifd[EXIF_IFD_0], e);
        e = nullptr;
    }
    if (!e) {
        ExifEntry *created = exif_entry_new_mem(mem_);
        exif_content_add_entry(data_->ifd[EXIF_IFD_0], created);
        exif_entry_initialize(created, EXIF_TAG_ORIENTATION);
        exif_entry_unref(created); // the content holds it now
        e = created;
    }
    // Values outside 0..65535 wrap when they are cast to ExifShort.
    exif_set_short(e->data, exif_data_get_byte_order(data_), ExifShort(value));
}

QByteArray ExifMetadata::thumbnail() const
{
    if (!data_ || !data_->data || !data_->size)
        return QByteArray();
    // This is a copy, so later changes to the block do not alter it.
    return QByteArray(reinterpret_cast<const char *>(data_->data), int(data_->size));
}

QImage ExifMetadata::thumbnailImage() const
{
    const QByteArray bytes = thumbnail();
    if (bytes.isEmpty())
        return QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // A few hundred bytes may declare a giant picture; decoding it would take
    // gigabytes for what can only be a damaged thumbnail.
    const QSize size = reader.size();
    // An invalid size means the header could not be read. Either case gives a null image without
    // decoding anything.
    if (!size.isValid() || qint64(size.width()) * size.height() > kMaxThumbnailPixels)
        return QImage();
    return reader.read();
}

void ExifMetadata::setThumbnail(const QByteArray &jpeg)
{
    // The old thumbnail is freed first, so an empty argument simply removes it.
    if (data_->data) {
        exif_mem_free(mem_, data_->data);
        data_->data = nullptr;
        data_->size = 0;
    }
    if (jpeg.isEmpty())
        return;
    data_->data = static_cast<unsigned char *>(exif_mem_alloc(mem_, ExifLong(jpeg.size())));
    // If the allocation fails, the block is left without a thumbnail.
    if (!data_->data)
        return;
    std::memcpy(data_->data, jpeg.constData(), std::size_t(jpeg.size()));
    data_->size = unsigned(jpeg.size());
}

void ExifMetadata::rebuildThumbnail(const QImage &picture, int width)
{
    if (picture.isNull() || width < 1)
        return;
    // The height keeps the aspect ratio, and is at least 1 row. For example, 4000 x 3000 at width
    // 160 gives 3000 * 160 / 4000 = 120.
    const int height = std::max(1, int(std::nearbyint(double(picture.height()) * width / picture.width())));
    const QImage small = ResampleTriangle(picture, width, height);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(85);
    // JPEG has no alpha, so the picture is made RGB32 first. If writing fails, the old thumbnail
    // stays.
    if (writer.write(small.convertToFormat(QImage::Format_RGB32)))
        setThumbnail(bytes);
}

QByteArray ExifMetadata::embedInJpeg(const QByteArray &jpeg) const
{
    QByteArray app1;
    if (!isEmpty()) {
        app1 = saveBlock();
        // The method is const, yet it detaches the thumbnail from the block for one save and then
        // puts the same pointer and size back, so the object ends as it began.
        if (app1.size() > int(kMaxSegmentPayload) && data_->data) {
            // Too large for one segment: keep the tags, drop the thumbnail.
            unsigned char *thumb = std::exchange(data_->data, nullptr);
            const unsigned thumbSize = std::exchange(data_->size, 0u);
            app1 = saveBlock();
            data_->data = thumb;
            data_->size = thumbSize;
        }
        // If the block is still too large without the thumbnail, no EXIF is written, and any old
        // EXIF segment is still removed.
        if (app1.size() > int(kMaxSegmentPayload))
            app1.clear();
    }
    return ReplaceJpegExifSegment(jpeg, app1);
}

QByteArray ExifMetadata::saveBlock() const
{
    unsigned char *saved = nullptr;
    unsigned size = 0;
    // The buffer is freed through mem_, the block's allocator.
    exif_data_save_data(data_, &saved, &size);
    QByteArray block;
    if (saved && size)
        block = QByteArray(reinterpret_cast<const char *>(saved), int(size));
    if (saved)
        exif_mem_free(mem_, saved);
    return block;
}

QByteArray ReplaceJpegExifSegment(const QByteArray &jpeg, const QByteArray &app1)
{
    const auto *b = reinterpret_cast<const uchar *>(jpeg.constData());
    const int n = int(jpeg.size());
    // Bytes that are too short or lack SOI are returned unchanged.
    if (n < 4 || b[0] != 0xFF || b[1] != 0xD8)
        return jpeg;

    // Walk the marker segments up to the start of scan.
    QList<Segment> segments;
    int pos = 2;
    // The walk stops at SOS or EOI, at a byte other than 0xFF, or when fewer than 4 bytes remain.
    // Whatever follows is copied as it is at the end.
    while (pos + 4 <= n && b[pos] == 0xFF) {
        const uchar marker = b[pos + 1];
        if (marker == 0xFF) { // fill byte
            ++pos;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            break;
        // The length is big-endian and counts its own 2 bytes but not the marker, so the segment
        // spans 2 + length bytes.
        const int length = (b[pos + 2] << 8) | b[pos + 3];
        if (length < 2 || pos + 2 + length > n)
            return jpeg; // damaged: leave it alone
        segments.append({pos, 2 + length, marker});
        pos += 2 + length;
    }

    QByteArray out;
    out.reserve(n + app1.size() + 4);
    out.append(jpeg.constData(), 2);
    int copied = 2;
    // With no app1, nothing is inserted and the loop only drops EXIF segments.
    bool inserted = app1.isEmpty();
    auto insert = [&] {
        // The length field counts the payload plus itself, so a 1000-byte block is written as FF
        // E1 03 EA.
        const int length = int(app1.size()) + 2;
        out.append(char(0xFF)).append(char(0xE1)).append(char(length >> 8)).append(char(length & 0xFF));
        out.append(app1);
        inserted = true;
    };
    for (const Segment &s : segments) {
        // The new segment goes before the first segment that is not APP0, which puts it after SOI
        // and any APP0. For example, APP0, old EXIF APP1, DQT becomes APP0, new APP1, DQT.
        if (!inserted && s.marker != 0xE0)
            insert();
        // Fill bytes between segments are kept.
        out.append(jpeg.constData() + copied, s.start - copied); // fill bytes, if any
        if (!IsExifApp1(jpeg, s))
            out.append(jpeg.constData() + s.start, s.length);
        copied = s.start + s.length;
    }
    // Reached when the header has only APP0 segments or none: the new segment goes after them,
    // before the scan.
    if (!inserted)
        insert();
    out.append(jpeg.constData() + copied, n - copied);
    return out;
}
