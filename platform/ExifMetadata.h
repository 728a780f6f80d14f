#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

struct _ExifData;
struct _ExifMem;

// The EXIF block of a JPEG file (through libexif): the date-time of tag 306 in
// IFD0, the orientation tag and the embedded thumbnail. Everything else in the
// block is kept as it was read. Move-only.
class ExifMetadata {
public:
    ExifMetadata();
    ~ExifMetadata();
    ExifMetadata(ExifMetadata &&other) noexcept;
    ExifMetadata &operator=(ExifMetadata &&other) noexcept;
    ExifMetadata(const ExifMetadata &) = delete;
    ExifMetadata &operator=(const ExifMetadata &) = delete;

    // The EXIF block of a JPEG file's bytes; empty when it has none.
    static ExifMetadata fromJpeg(const QByteArray &jpeg);

    bool isEmpty() const;

    // Tag 306 (DateTime) of IFD0, e.g. "2019:05:01 10:20:30"; empty when absent.
    QString dateTime() const;

    // The orientation tag (1..8); 0 when absent.
    int orientation() const;
    void setOrientation(int value);

    // The embedded thumbnail's JPEG bytes; empty when there is none.
    QByteArray thumbnail() const;
    // The thumbnail decoded; a null image when there is none, when it cannot
    // be decoded, or when it declares more than 2048 x 2048 pixels.
    QImage thumbnailImage() const;
    void setThumbnail(const QByteArray &jpeg);
    // Replaces the thumbnail by `picture` scaled to `width` pixels wide, aspect kept.
    void rebuildThumbnail(const QImage &picture, int width = 160);

    // The JPEG bytes with this block as their EXIF segment (an old EXIF segment
    // is replaced). A block too large for a JPEG segment goes without its
    // thumbnail; an empty block leaves the bytes without EXIF.
    QByteArray embedInJpeg(const QByteArray &jpeg) const;

private:
    QByteArray saveBlock() const; // "Exif\0\0" and the TIFF structure

    _ExifMem *mem_ = nullptr;
    _ExifData *data_ = nullptr;
};

// The JPEG bytes with every "Exif" APP1 segment removed and, when `app1` is not
// empty, one APP1 segment of it put after SOI and any APP0 segments. Returns the
// bytes unchanged when they are not a JPEG.
QByteArray ReplaceJpegExifSegment(const QByteArray &jpeg, const QByteArray &app1);
