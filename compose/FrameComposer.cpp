/*
 * Composes the frames of a slideshow run. Each slot's picture, or its effect clip, is read by the
 * static readSlot, either at once in BeginSlot or ahead by PrepareSlot into a future, and takeSlot
 * then puts it into FrameBitmap or clipSlot_. With clips, ShowClipFrame sets FrameBitmap for each
 * output frame. ComposeFrame copies FrameBitmap into the target and lays on the mask, watermark,
 * text, shooting time and lyric layers in that order. The expected order of calls is BeginSlot,
 * then ShowClipFrame and ComposeFrame for each frame, then EndSlot.
 */
#include "compose/FrameComposer.h"

#include "compose/EffectClipFrames.h"
#include "compose/Lyrics.h"
#include "compose/OverlayFrames.h"
#include "compose/PictureFit.h"
#include "compose/PictureHandOver.h"
#include "compose/Pictures.h"
#include "compose/ReadAheadWorker.h"
#include "compose/TextOverlay.h"
#include "platform/Error.h"
#include "platform/RegularFile.h"
#include "platform/Text.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

bool fileExists(const QString &path)
{
    return IsRegularFile(path);
}

// Copies the rows of a 24-bit picture into a 24-bit target of the same size.
void copyPixels(QImage &target, const QImage &source)
{
    // When the size or format differs, the target is replaced by a converted copy. Otherwise the
    // rows are copied one at a time, because a scan line can be padded past width × 3 bytes.
    if (target.size() != source.size() || target.format() != QImage::Format_BGR888 ||
        source.format() != QImage::Format_BGR888) {
        target = source.convertToFormat(QImage::Format_BGR888);
        return;
    }
    const size_t rowBytes = size_t(source.width()) * 3;
    for (int y = 0; y < source.height(); ++y)
        std::memcpy(target.scanLine(y), source.constScanLine(y), rowBytes);
}

} // namespace

TFrameComposer::TFrameComposer(TSlideshowFrameSettings settings)
    : settings_(std::move(settings)), MaskBitmap(settings_.mask)
{
}

TFrameComposer::~TFrameComposer() = default;

void TFrameComposer::loadPicture(const QString &path, QSize frameSize, QImage &bitmap)
{
    if (TakeFittedPicture(path, frameSize, bitmap)) // the preview's, most often the first slot's
        return;
    LoadPictureToFit(path, bitmap);
    FitBitmapToFrame(bitmap, frameSize.width(), frameSize.height());
}

// Copies everything readSlot needs out of settings_, so a worker that reads the slot touches
// nothing of the composer. QStringList::value gives an empty string for an index past the list's
// end.
TFrameComposer::SlotFiles TFrameComposer::slotFiles(int pictureIndex) const
{
    return {settings_.pictures.value(pictureIndex), usesClips(), settings_.clips.value(pictureIndex),
            settings_.frameSize, settings_.clipHeldFrames};
}

TFrameComposer::SlotContent TFrameComposer::readSlot(const SlotFiles &files)
{
    if (files.withClip)
        return readClipSlot(files);
    SlotContent slot;
    slot.picturePath = files.picture;
    loadPicture(files.picture, files.frameSize, slot.picture);
    return slot;
}

TFrameComposer::SlotContent TFrameComposer::readClipSlot(const SlotFiles &files)
{
    SlotContent slot;
    slot.picturePath = files.picture;
    // The reader's error is raised again with the clip path and the picture path on their own
    // lines, so the message names both files.
    try {
        slot.clip = std::make_unique<TEffectClipFrames>(files.clip, files.clipHeldFrames);
    } catch (const std::exception &e) {
        throw QxError(ExceptionMessage(e) + QStringLiteral("\r\n") + files.clip + QStringLiteral("\r\n") +
                      slot.picturePath);
    }
    slot.wholePicture = slot.clip->WholePictureFrames();
    // The picture is loaded only when at least one frame holds the whole picture; otherwise
    // slot.picture stays null and every frame comes from the clip.
    if (std::find(slot.wholePicture.begin(), slot.wholePicture.end(), true) != slot.wholePicture.end())
        loadPicture(files.picture, files.frameSize, slot.picture);
    return slot;
}

// Without clips only the fitted picture is kept. With clips the whole slot is kept, and
// ShowClipFrame sets FrameBitmap frame by frame.
void TFrameComposer::takeSlot(SlotContent slot)
{
    if (usesClips())
        clipSlot_ = std::move(slot);
    else
        FrameBitmap = std::move(slot.picture);
}

void TFrameComposer::BeginSlot(int pictureIndex)
{
    // Erasing up to and including the match keeps prepared_ in slot order: with slots 3 and 4
    // prepared, beginning 4 erases both.
    const auto prepared = std::find_if(prepared_.begin(), prepared_.end(),
                                       [pictureIndex](const PreparedSlot &slot) { return slot.index == pictureIndex; });
    if (prepared != prepared_.end()) {
        PreparedSlot slot = std::move(*prepared);
        // Slots read for before it will not begin; reads that still run are
        // dropped when they end.
        prepared_.erase(prepared_.begin(), prepared + 1);
        shootingTime_ = slot.shootingTime;
        // get() waits for a read still running on the worker.
        takeSlot(slot.content.get()); // raises what the read raised
        return;
    }
    // If the slot was not read ahead, the shooting time and the slot are read here in the calling
    // thread, and an error from either reaches the caller directly.
    const QString picture = settings_.pictures.value(pictureIndex);
    shootingTime_ = settings_.shootingTime ? settings_.shootingTime(picture) : QString();
    if (usesClips())
        clipSlot_ = SlotContent(); // the slot before goes before the next is read
    takeSlot(readSlot(slotFiles(pictureIndex)));
}

void TFrameComposer::ShowClipFrame(int index)
{
    // Does nothing before a clip slot has begun or after EndSlot.
    const SlotContent &slot = clipSlot_;
    if (!slot.clip)
        return;
    const int count = slot.clip->FrameCount();
    // The bounds are checked before wholePicture is indexed, since it holds one entry per clip
    // frame.
    if (index < 0 || index >= count)
        throw QxError((index < 0 ? QStringLiteral("gif文件中图片序号不能小于0")
                                 : QStringLiteral("gif文件中图片序号不能大于或等于") + QString::number(count)) +
                      QStringLiteral("\r\n") + slot.clip->Path() + QStringLiteral("\r\n") + slot.picturePath);
    if (slot.wholePicture[size_t(index)]) {
        FrameBitmap = slot.picture; // shared, not copied
        return;
    }
    // Moving frames have the clip's own size, so each one is fitted to the output frame after it
    // is drawn.
    slot.clip->RenderFrame(index, FrameBitmap);
    FitBitmapToFrame(FrameBitmap, settings_.frameSize.width(), settings_.frameSize.height());
}

void TFrameComposer::PrepareSlot(int pictureIndex)
{
    // Requests out of range, or made while ReadAheadSlots reads already wait, are dropped; that
    // slot is then read in BeginSlot.
    if (pictureIndex < 0 || pictureIndex >= settings_.pictures.size() || int(prepared_.size()) >= ReadAheadSlots)
        return;
    for (const PreparedSlot &slot : prepared_)
        if (slot.index == pictureIndex)
            return; // asked for again
    PreparedSlot slot;
    slot.index = pictureIndex;
    const QString picture = settings_.pictures[pictureIndex];
    try {
        slot.shootingTime = settings_.shootingTime ? settings_.shootingTime(picture) : QString();
    } catch (const std::exception &) {
        return; // left for BeginSlot, which reports it
    }
    const SlotFiles files = slotFiles(pictureIndex);
    if (settings_.readAheadOnWorker) {
        if (!worker_)
            worker_ = std::make_unique<TReadAheadWorker>();
        // The lambda captures files by value and readSlot is static, so the worker shares no state
        // with the composer.
        slot.content = worker_->Run<SlotContent>([files] { return readSlot(files); });
    } else {
        // Without a worker the slot is read now, and any failure is stored in the promise. As with
        // the worker, the error is raised only when BeginSlot calls get.
        std::promise<SlotContent> read;
        try {
            read.set_value(readSlot(files));
        } catch (...) {
            read.set_exception(std::current_exception());
        }
        slot.content = read.get_future();
    }
    prepared_.push_back(std::move(slot));
}

void TFrameComposer::ComposeFrame(QImage &target, int frameNumber)
{
    // The picture is copied rather than drawn on, so FrameBitmap stays unchanged for the slot's
    // later frames.
    copyPixels(target, FrameBitmap);

    // Layers are drawn in list order, so each later layer covers the earlier ones.
    QList<OverlayLayer> layers;
    addMask(layers);
    addWatermark(layers);
    addText(layers);
    if (!shootingTime_.isEmpty())
        layers << OverlayLayer::Text(shootingTime_, settings_.timeFont, settings_.timePlace);
    addLyric(layers, frameNumber);
    ComposeOverlays(target, layers);
}

void TFrameComposer::EndSlot()
{
    FrameBitmap = QImage();
    clipSlot_ = SlotContent();
}

void TFrameComposer::addMask(QList<OverlayLayer> &layers)
{
    // The mask file's existence is checked again for every frame; a missing file skips the mask
    // for that frame.
    if (!settings_.useMask || !fileExists(settings_.maskPath))
        return;
    // An animated mask's frames are made on first use. The lambda ignores the screen size passed
    // in and returns the output frame size.
    if (settings_.maskFrameCount > 1) {
        if (!maskFrames_) {
            const QSize size = settings_.frameSize;
            maskFrames_ = std::make_unique<TOverlayFrames>(settings_.maskPath, settings_.maskFrameCount,
                                                           [size](QSize) { return size; });
        }
        // Drawn from where the frames are kept, at the frame size: a copy
        // kept until the next frame would make that frame copy it whole.
        layers << OverlayLayer::Mask(maskFrames_->Next());
        return;
    }
    // The still mask is stretched once to the frame size and kept; later frames find the size
    // already matching.
    if (MaskBitmap.size() != settings_.frameSize)
        StretchBitmap(MaskBitmap, settings_.frameSize.width(), settings_.frameSize.height());
    layers << OverlayLayer::Mask(MaskBitmap);
}

void TFrameComposer::addWatermark(QList<OverlayLayer> &layers)
{
    // Nothing is drawn at "无", so nothing is read for it either.
    if (settings_.watermarkPlace.position == opNone || !fileExists(settings_.watermarkPath))
        return;
    // For example, a scale of 50 gives a factor of 0.5. Animated frames are scaled from the screen
    // size that TOverlayFrames passes in; the still bitmap is scaled by ScaleBitmap.
    const double factor = settings_.watermarkScalePercent / 100.0;
    if (settings_.watermarkFrameCount > 1) {
        if (!watermarkFrames_)
            watermarkFrames_ = std::make_unique<TOverlayFrames>(
                settings_.watermarkPath, settings_.watermarkFrameCount,
                [factor](QSize screen) { return ScaledSize(screen, factor); });
        // Drawn from where the frames are kept (see addMask).
        layers << OverlayLayer::Bitmap(watermarkFrames_->Next(), settings_.watermarkPlace);
        return;
    }
    // An empty bitmap means not loaded yet, so the still watermark is loaded and scaled on the
    // first frame and kept for the run.
    if (WatermarkBitmap.width() == 0 || WatermarkBitmap.height() == 0) {
        LoadPictureFile(settings_.watermarkPath, WatermarkBitmap, QImage::Format_BGR888, true);
        ScaleBitmap(WatermarkBitmap, factor);
    }
    layers << OverlayLayer::Bitmap(WatermarkBitmap, settings_.watermarkPlace);
}

void TFrameComposer::addText(QList<OverlayLayer> &layers)
{
    if (TrimBlanks(settings_.text).isEmpty())
        return;
    // The text never changes during a run, so it is rendered once, with the frame size passed in,
    // and reused.
    if (TextBitmap.width() == 0 || TextBitmap.height() == 0)
        RenderTextBitmap(TextBitmap, settings_.textFont.font, settings_.textFont.color, settings_.text,
                         settings_.frameSize);
    layers << OverlayLayer::Bitmap(TextBitmap, settings_.textPlace);
}

void TFrameComposer::addLyric(QList<OverlayLayer> &layers, int frameNumber)
{
    if (settings_.lyricLines.isEmpty())
        return;
    // An empty line draws nothing and leaves LyricBitmap as it was, so a later return of the same
    // line needs no new render.
    const QString line = FindLrcLine(settings_.lyricLines, LyricTimeMs(frameNumber, settings_.frameTime));
    if (line.isEmpty())
        return;
    // A line stays on for many frames; it is drawn again only when it changes.
    if (line != lyricText_ || LyricBitmap.isNull()) {
        RenderTextBitmap(LyricBitmap, settings_.lyricFont.font, settings_.lyricFont.color, line, settings_.frameSize);
        lyricText_ = line;
    }
    layers << OverlayLayer::Bitmap(LyricBitmap, settings_.lyricPlace);
}

// Example: frame 3 at 33500 µs gives 100500 µs, which is 100 ms with a rest of 500; 100 is even,
// so the result is 100. Frame 9 gives 301500 µs: 301 is odd, so the result rounds up to 302.
qint32 TFrameComposer::LyricTimeMs(int frameNumber, int64_t frameTime)
{
    const int64_t us = int64_t(frameNumber) * frameTime;
    int64_t ms = us / 1000;
    const int64_t rest = us % 1000;
    if (rest > 500 || (rest == 500 && ms % 2 != 0))
        ++ms;
    // Times beyond the qint32 range are held at its maximum instead of wrapping around.
    if (ms > std::numeric_limits<qint32>::max())
        return std::numeric_limits<qint32>::max();
    return qint32(ms);
}
