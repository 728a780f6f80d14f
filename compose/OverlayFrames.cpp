#include "compose/OverlayFrames.h"

#include "compose/AnimatedOverlay.h"
#include "compose/PictureFit.h"

#include <algorithm>

namespace {

// A kept frame costs a copy of the whole drawn picture, drawing it again what
// its rectangle holds: frames that cover little of the screen are drawn
// again each round.
constexpr double MinKeptFrameShare = 0.25;

} // namespace

TOverlayFrames::TOverlayFrames(QString path, int frameCount, TGifOverlayCanvas::DrawnSize drawnSize)
    : path_(std::move(path)), frameCount_(std::max(frameCount, 1)), drawnSize_(std::move(drawnSize))
{
}

TOverlayFrames::~TOverlayFrames() = default;

void TOverlayFrames::readWhole(int from)
{
    canvas_.reset();
    kept_.clear();
    const TGifOverlayCanvas::DrawnSize drawnSize = drawnSize_;
    whole_ = std::make_unique<TAnimatedOverlay>(path_, frameCount_, [drawnSize](QImage &frame) {
        const QSize drawn = drawnSize(frame.size());
        if (drawn != frame.size())
            StretchBitmap(frame, drawn.width(), drawn.height());
    });
    if (from > 0)
        whole_->StartAt(from);
}

const QImage &TOverlayFrames::Next()
{
    if (!opened_) {
        opened_ = true;
        canvas_ = TGifOverlayCanvas::Open(path_, frameCount_, drawnSize_);
        if (!canvas_)
            readWhole(0);
        else
            keeping_ = canvas_->DrawnBytes() * frameCount_ <= TAnimatedOverlay::KeptBytesLimit &&
                       canvas_->MeanFrameShare() >= MinKeptFrameShare;
    }
    const int index = next_;
    next_ = index + 1 < frameCount_ ? index + 1 : 0;
    if (int(kept_.size()) == frameCount_)
        return kept_[size_t(index)];
    if (canvas_) {
        if (!canvas_->Show(index)) {
            readWhole(index); // damaged data: the reader's own way with it
            return whole_->Next();
        }
        if (!keeping_)
            return canvas_->Drawn();
        // Shared until the canvas draws the next frame, which then leaves
        // this one as it is.
        kept_.push_back(canvas_->Drawn());
        if (int(kept_.size()) == frameCount_)
            canvas_.reset(); // every frame is kept: the canvas is done with
        return kept_.back();
    }
    return whole_->Next();
}
