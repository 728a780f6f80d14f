#pragma once

#include <QImage>
#include <QList>

#include <memory>
#include <mutex>

class TImgMIO;

// The in-memory frame list of a clip: an ordered list of frames, safe to use
// from several threads (a save in a worker thread takes a snapshot of it).
// Its writer (MIO) keeps one parameter record per frame in step with it.
class TImgMView {
public:
    TImgMView();
    ~TImgMView();
    TImgMView(const TImgMView &) = delete;
    TImgMView &operator=(const TImgMView &) = delete;

    int ImageCount() const;
    // A copy of frame `index` (implicitly shared: no pixels are copied).
    QImage Image(int index) const;

    // Frames are 24-bit, 8-bit palette or 1-bit pictures, optionally with an
    // alpha channel. Raises QxError for an empty picture.
    int AppendImage(const QImage &frame);
    void InsertImage(int index, const QImage &frame);
    void DeleteImage(int index);
    void MoveImage(int from, int to);
    void SwapImages(int a, int b);

    // The multi-image writer of this list, made on first use.
    TImgMIO &MIO();

private:
    friend class TImgMIO;
    void changed(int kind, int index, int other);

    mutable std::recursive_mutex mutex_;
    QList<QImage> frames_;
    std::unique_ptr<TImgMIO> mio_;
};
