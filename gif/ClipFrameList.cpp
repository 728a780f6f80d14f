/*
 * Keeps a clip's frames in a QList behind one recursive mutex. Every insert, delete, move and swap
 * is reported to the TImgMIO writer, once MIO has made it, while the lock is still held. Delete,
 * move and swap ignore indices they cannot use, and insert clamps its index.
 */
#include "gif/ClipFrameList.h"

#include "gif/ClipWriter.h"
#include "gif/GifException.h"
#include "platform/Error.h"

TImgMView::TImgMView() = default;

// Defined here, where TImgMIO is a complete type, as destroying the unique_ptr requires.
TImgMView::~TImgMView() = default;

int TImgMView::ImageCount() const
{
    std::lock_guard lock(mutex_);
    return int(frames_.size());
}

QImage TImgMView::Image(int index) const
{
    std::lock_guard lock(mutex_);
    return index >= 0 && index < frames_.size() ? frames_[index] : QImage();
}

int TImgMView::AppendImage(const QImage &frame)
{
    std::lock_guard lock(mutex_);
    const int index = int(frames_.size());
    // The mutex is recursive because InsertImage locks it again on this thread.
    InsertImage(index, frame);
    return index;
}

void TImgMView::InsertImage(int index, const QImage &frame)
{
    if (frame.isNull())
        throw QxError(GifMsg::EmptyFrameForList);
    std::lock_guard lock(mutex_);
    index = std::clamp(index, 0, int(frames_.size()));
    frames_.insert(index, frame);
    changed(TImgMIO::ImageInserted, index, index);
}

void TImgMView::DeleteImage(int index)
{
    std::lock_guard lock(mutex_);
    if (index < 0 || index >= frames_.size())
        return;
    frames_.removeAt(index);
    changed(TImgMIO::ImageDeleted, index, index);
}

void TImgMView::MoveImage(int from, int to)
{
    std::lock_guard lock(mutex_);
    if (from < 0 || to < 0 || from == to || from >= frames_.size())
        return;
    const QImage frame = frames_.takeAt(from);
    // Example: moving 0 to 5 in A, B, C appends A, giving B, C, A; the notification still reports
    // 0 and 5.
    if (to >= frames_.size())
        frames_.append(frame);
    else
        frames_.insert(to, frame);
    changed(TImgMIO::ImageMoved, from, to);
}

void TImgMView::SwapImages(int a, int b)
{
    std::lock_guard lock(mutex_);
    if (a < 0 || b < 0 || a >= frames_.size() || b >= frames_.size() || a == b)
        return;
    frames_.swapItemsAt(a, b);
    changed(TImgMIO::ImagesSwapped, a, b);
}

TImgMIO &TImgMView::MIO()
{
    std::lock_guard lock(mutex_);
    if (!mio_)
        mio_ = std::make_unique<TImgMIO>(this);
    return *mio_;
}

void TImgMView::changed(int kind, int index, int other)
{
    if (mio_)
        mio_->ViewChanged(kind, index, other);
}
