#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

class QBuffer;
class QImageReader;

// A failure of the GDI+-style reader: "Gdiplus Error: " and a status name.
class EGdiplusException : public QxError {
public:
    explicit EGdiplusException(const QString &status)
        : QxError(QStringLiteral("Gdiplus Error: ") + status) {}
};

// Reads picture files as the system's GDI+ loader does: only the formats GDI+
// decodes (BMP, GIF, JPEG, PNG, TIFF, ICO), recognised by their content; the
// EXIF orientation and embedded colour profiles are ignored; the frames are a
// GIF's animation frames or a TIFF's pages. Frames come out 24-bit with
// transparent pixels over white. The file is read whole first, so its frames
// all come from the same bytes; a frame those bytes hold only in part
// (IsPictureCutShort) is refused like one the decoder cannot read.
class PictureReader {
public:
    // Reads the file and its header. Raises EGdiplusException.
    explicit PictureReader(const QString &path);
    // The same for the bytes of the file at `path` read already.
    PictureReader(const QString &path, const QByteArray &bytes);
    ~PictureReader();
    PictureReader(const PictureReader &) = delete;
    PictureReader &operator=(const PictureReader &) = delete;

    int frameCount() const { return frameCount_; }
    // Size of the first frame as the header gives it.
    QSize frameSize() const { return frameSize_; }

    // Decodes frame `index` (0 <= index < frameCount()) as Format_BGR888 and
    // gives its resolution in dots per inch (the decoder's default when the
    // file has none). With `keepOpaque32`, a frame the decoder gives as
    // Format_RGB32 (no alpha) is left so: its colour bytes are the 24-bit
    // frame's, and a reader of them spares the conversion.
    // Raises EGdiplusException.
    QImage readFrame(int index, float &dpi, bool keepOpaque32 = false);

private:
    void open();

    QString path_;
    QByteArray bytes_;
    std::unique_ptr<QBuffer> buffer_;
    std::unique_ptr<QImageReader> reader_;
    int frameCount_ = 0;
    QSize frameSize_;
    int nextFrame_ = 0; // frame the reader will decode next
};

// The most pixels a picture may have: 200 megapixels, twice the largest
// camera sensors, so every real photograph loads while a small file that
// declares a giant picture (a decompression bomb) is refused from its header
// before any memory is taken for it.
inline constexpr qint64 MaxPicturePixels = 200'000'000;

// The most bytes a picture file may have: the largest picture allowed kept
// without compression at 8 bytes a pixel (16 bits a channel with alpha), so
// reading a file whole never takes more than its decoding could.
inline constexpr qint64 MaxPictureFileBytes = MaxPicturePixels * 8;

// Raises QxError naming the size when a picture of `size` has more pixels than
// MaxPicturePixels.
void CheckPicturePixels(const QSize &size);

// Raises the decoders' allocation limit so large photographs load (Qt's
// default refuses pictures over 128 MB decoded). Called by every reader.
void RaiseImageAllocationLimit();

// Resolution in dots per inch of a decoded picture: the horizontal value, or
// the vertical one when the horizontal is not above 0.
float ImageDpi(const QImage &image);
