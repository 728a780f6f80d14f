/*
 * Serves an overlay's frames in a cycle. Each frame is read through a reader made on first use and
 * then prepared. Prepared frames are kept in order until their total bytes pass the limit.
 */
#include "compose/AnimatedOverlay.h"

#include "compose/Pictures.h"
#include "platform/PictureReader.h"

TAnimatedOverlay::TAnimatedOverlay(QString path, int frameCount, std::function<void(QImage &)> prepare,
                                   int64_t keptBytesLimit)
    : path_(std::move(path)), frameCount_(std::max(frameCount, 1)), prepare_(std::move(prepare)),
      keptBytesLimit_(keptBytesLimit)
{
}

TAnimatedOverlay::~TAnimatedOverlay() = default;

QImage TAnimatedOverlay::read(int index)
{
    if (!reader_)
        reader_ = std::make_unique<PictureReader>(path_);
    float dpi = 0;
    QImage frame = ReadPictureFrameGdip(*reader_, path_, index, dpi);
    ++framesRead_;
    if (prepare_)
        prepare_(frame);
    return frame;
}

void TAnimatedOverlay::StartAt(int index)
{
    // An index outside 0..frameCount_-1 starts from 0. Keeping stops because kept_ must hold
    // frames 0, 1, … with no gap.
    next_ = index >= 0 && index < frameCount_ ? index : 0;
    keeping_ = false;
}

const QImage &TAnimatedOverlay::Next()
{
    const int index = next_;
    next_ = index + 1 < frameCount_ ? index + 1 : 0;
    // Frames are appended in index order, so any index below kept_.size() is already stored.
    if (keeping_ && index < kept_.size())
        return kept_[index];
    QImage frame = read(index);
    if (keeping_) {
        keptBytes_ += frame.sizeInBytes();
        if (keptBytes_ <= keptBytesLimit_) {
            kept_.append(frame);
            if (kept_.size() == frameCount_)
                reader_.reset(); // every frame is kept: the file is done with
            return kept_.last();
        }
        // Over the limit, all kept frames are dropped and every later frame is read anew into
        // current_.
        keeping_ = false;
        kept_.clear();
    }
    current_ = frame;
    return current_;
}
