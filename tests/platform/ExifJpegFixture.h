#pragma once

// Test pictures with EXIF data, made with libexif directly (independent of the
// code under test): a JPEG whose APP1 segment holds a date-time, an orientation
// and a JPEG thumbnail.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QString>

#include <libexif/exif-data.h>
#include <libexif/exif-utils.h>

#include <cstdlib>
#include <cstring>

inline QByteArray EncodeJpeg(const QImage &image, int quality = 95)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

// The JPEG of `picture` with an EXIF block: DateTime, Orientation (none when
// 0) and, when `thumbnail` is not null, that thumbnail.
inline QByteArray JpegWithExif(const QImage &picture, const char *dateTime, int orientation,
                               const QImage &thumbnail)
{
    ExifData *data = exif_data_new();
    exif_data_set_byte_order(data, EXIF_BYTE_ORDER_INTEL);

    ExifEntry *date = exif_entry_new();
    exif_content_add_entry(data->ifd[EXIF_IFD_0], date);
    exif_entry_initialize(date, EXIF_TAG_DATE_TIME); // 20 ASCII bytes
    std::memcpy(date->data, dateTime, 20);
    exif_entry_unref(date);

    if (orientation > 0) {
        ExifEntry *turn = exif_entry_new();
        exif_content_add_entry(data->ifd[EXIF_IFD_0], turn);
        exif_entry_initialize(turn, EXIF_TAG_ORIENTATION);
        exif_set_short(turn->data, EXIF_BYTE_ORDER_INTEL, ExifShort(orientation));
        exif_entry_unref(turn);
    }

    if (!thumbnail.isNull()) {
        const QByteArray thumb = EncodeJpeg(thumbnail, 80);
        data->data = static_cast<unsigned char *>(std::malloc(std::size_t(thumb.size())));
        std::memcpy(data->data, thumb.constData(), std::size_t(thumb.size()));
        data->size = unsigned(thumb.size());
    }

    unsigned char *saved = nullptr;
    unsigned size = 0;
    exif_data_save_data(data, &saved, &size);
    exif_data_unref(data);

    const QByteArray jpeg = EncodeJpeg(picture);
    QByteArray out = jpeg.left(2); // SOI
    const int length = int(size) + 2;
    out.append(char(0xFF)).append(char(0xE1)).append(char(length >> 8)).append(char(length & 0xFF));
    out.append(reinterpret_cast<const char *>(saved), int(size));
    out.append(jpeg.mid(2));
    std::free(saved);
    return out;
}

// Number of EXIF APP1 segments before the scan data.
inline int CountExifSegments(const QByteArray &jpeg)
{
    int count = 0;
    int pos = 2;
    const auto *b = reinterpret_cast<const unsigned char *>(jpeg.constData());
    while (pos + 4 <= jpeg.size() && b[pos] == 0xFF && b[pos + 1] != 0xDA) {
        const int length = (b[pos + 2] << 8) | b[pos + 3];
        if (b[pos + 1] == 0xE1 && std::memcmp(b + pos + 4, "Exif", 4) == 0)
            ++count;
        pos += 2 + length;
    }
    return count;
}
