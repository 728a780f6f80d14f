#include "compose/OverlayFrames.h"

#include "compose/AnimatedOverlay.h"
#include "compose/PictureFit.h"

#include <algorithm>

TOverlayFrames::TOverlayFrames(QString path, int frameCount, TGifOverlayCanvas::DrawnSize drawnSize)
    : path_(std::move(path)), frameCount_(std::max(frameCount, 1)), drawnSize_(std::move(drawnSize))
{
}

TOverlayFrames::~TOverlayFrames() = default;

void TOverlayFrames::readWhole(int from)
{
    canvas_.reset();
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
    }
    const int index = next_;
    next_ = index + 1 < frameCount_ ? index + 1 : 0;
    if (canvas_) {
        if (canvas_->Show(index))
            return canvas_->Drawn();
        readWhole(index); // damaged data: the reader's own way with it
    }
    return whole_->Next();
}
