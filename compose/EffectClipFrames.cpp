#include "compose/EffectClipFrames.h"

#include "gif/GifPicture.h"
#include "platform/RegularFile.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace {

// A picture that reads a clip as a slideshow shows it: cut to its logical
// screen, as every road that shows a GIF reads one, so a small file under a
// clip's name declaring frames far larger than its screen costs what the
// screen holds. The clips the program writes fill their screen exactly.
std::unique_ptr<TGIFPicture> NewClipPicture(bool dropPixels = false)
{
    auto gif = std::make_unique<TGIFPicture>();
    gif->CutFramesToScreen = true;
    gif->DropPixelsOnLoad = dropPixels;
    return gif;
}

// The frames up to the last one with an image: the reader counts the blocks
// after it (the clip's closing comment) as a frame of their own.
int framesWithImages(const TGIFFrameList &frames)
{
    int count = frames.FrameTotal();
    while (count > 0 && (frames.FrameAt(count - 1)->Width() == 0 || frames.FrameAt(count - 1)->Height() == 0))
        --count;
    return count;
}

// Past the data sub-blocks that start at `at` and their terminator; -1
// when the bytes end first.
int64_t pastSubBlocks(const uint8_t *data, int64_t size, int64_t at)
{
    while (at < size) {
        const int length = data[at++];
        if (length == 0)
            return at;
        at += length;
    }
    return -1;
}

// Past the extension at `at` (its introducer), when it is one the reader
// reads as plain sub-blocks; -1 otherwise.
int64_t pastExtension(const uint8_t *data, int64_t size, int64_t at)
{
    if (at + 2 >= size)
        return -1;
    const uint8_t label = data[at + 1];
    const uint8_t firstBlock = data[at + 2];
    const bool plain = (label == 0xF9 && firstBlock == 4) || label == 0xFE || (label == 0xFF && firstBlock == 11);
    return plain ? pastSubBlocks(data, size, at + 2) : -1;
}

} // namespace

std::optional<TGifBlockLayout> PlainGifLayout(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const uint8_t *>(bytes.constData());
    const int64_t size = bytes.size();
    if (size < 13 || (data[0] & 0xDF) != 'G' || (data[1] & 0xDF) != 'I' || (data[2] & 0xDF) != 'F')
        return std::nullopt;
    TGifBlockLayout layout;
    layout.headerEnd = 13 + ((data[10] & 0x80) ? 3 * (int64_t(2) << (data[10] & 7)) : 0);
    int64_t at = layout.headerEnd;
    for (;;) {
        while (at < size && data[at] == 0)
            ++at;
        if (at >= size)
            return std::nullopt;
        const int64_t begin = at;
        while (at < size && data[at] == 0x21)
            if ((at = pastExtension(data, size, at)) < 0)
                return std::nullopt;
        if (at >= size)
            return std::nullopt;
        if (data[at] == 0x3B) // the trailer, after nothing or the closing extensions
            return at + 1 == size && !layout.frames.empty() ? std::optional(layout) : std::nullopt;
        if (data[at] != 0x2C || at + 10 >= size)
            return std::nullopt;
        const int width = data[at + 5] | data[at + 6] << 8, height = data[at + 7] | data[at + 8] << 8;
        const uint8_t packed = data[at + 9];
        if (width == 0 || height == 0)
            return std::nullopt;
        const int64_t pixelData = at + 10 + ((packed & 0x80) ? 3 * (int64_t(2) << (packed & 7)) : 0);
        if (pixelData >= size)
            return std::nullopt;
        const int64_t end = pastSubBlocks(data, size, pixelData + 1);
        if (end < 0)
            return std::nullopt;
        layout.frames.push_back({begin, at, pixelData, end});
        at = end;
    }
}

TEffectClipFrames::TEffectClipFrames(const QString &path, int held)
    : path_(path), held_(held), gif_(NewClipPicture())
{
    QFile file(path);
    if (held > 0 && IsRegularFile(path) && file.open(QIODevice::ReadOnly)) {
        bytes_ = file.readAll();
        if (loadShownFrames())
            return;
    }
    loadWhole();
}

// Decodes the frames before the held ones and the last frame, from a GIF of
// those frames alone; false when the clip is not laid out plainly or that GIF
// does not read as those frames (the whole clip then tells what is wrong).
bool TEffectClipFrames::loadShownFrames()
{
    const QByteArray &bytes = bytes_;
    const std::optional<TGifBlockLayout> layout = PlainGifLayout(bytes);
    if (!layout)
        return false;
    const int count = int(layout->frames.size());
    const int moving = std::max(count - held_, 0);
    if (moving + 1 >= count)
        return false; // nothing to leave undecoded
    QByteArray shown = bytes.left(layout->headerEnd);
    if (moving > 0)
        shown += bytes.mid(layout->frames[0].begin, layout->frames[size_t(moving - 1)].end - layout->frames[0].begin);
    const TGifBlockLayout::Frame &last = layout->frames.back();
    shown += bytes.mid(last.begin, last.end - last.begin);
    shown += char(0x3B);
    try {
        gif_->LoadFromBytes(shown);
    } catch (const std::exception &) {
        return false;
    }
    if (framesWithImages(gif_->FrameList()) != moving + 1)
        return false;
    frameCount_ = count;
    decodedIndex_.assign(size_t(count), -1);
    for (int k = 0; k < moving; ++k)
        decodedIndex_[size_t(k)] = k;
    decodedIndex_.back() = moving;
    return true;
}

void TEffectClipFrames::loadWhole()
{
    gif_ = NewClipPicture();
    if (bytes_.isEmpty())
        gif_->LoadFromFile(path_);
    else
        gif_->LoadFromBytes(bytes_);
    bytes_.clear();
    decodedIndex_.clear();
    frameCount_ = framesWithImages(gif_->FrameList());
}

TGIFSubImage *TEffectClipFrames::decodedFrame(int index) const
{
    return gif_->FrameList().FrameAt(decodedIndex_.empty() ? index : decodedIndex_[size_t(index)]);
}

namespace {

// The frame count of a clip laid out plainly, each frame whose blocks are
// byte for byte those of an earlier one (a clip's held frames are written so)
// decoded once: the same bytes after the same header decode the same. -1
// where that cannot tell: the clip is not laid out plainly, is beyond the
// pixel budget or does not decode.
int countDistinctFramesDecoded(const QByteArray &bytes)
{
    const std::optional<TGifBlockLayout> layout = PlainGifLayout(bytes);
    if (!layout)
        return -1;
    const auto *data = reinterpret_cast<const uint8_t *>(bytes.constData());
    int64_t pixels = 0;
    QByteArray distinct = bytes.left(layout->headerEnd);
    std::vector<const TGifBlockLayout::Frame *> kept;
    for (const TGifBlockLayout::Frame &frame : layout->frames) {
        const uint8_t *descriptor = data + frame.image;
        pixels += int64_t(descriptor[5] | descriptor[6] << 8) * (descriptor[7] | descriptor[8] << 8);
        const int64_t length = frame.end - frame.begin;
        const bool seen = std::any_of(kept.begin(), kept.end(), [&](const TGifBlockLayout::Frame *earlier) {
            return earlier->end - earlier->begin == length &&
                   std::memcmp(data + earlier->begin, data + frame.begin, size_t(length)) == 0;
        });
        if (seen)
            continue;
        kept.push_back(&frame);
        distinct += bytes.mid(frame.begin, length);
    }
    // Frames are cut to the screen as they are read, so within the budget as
    // declared the whole read cannot be refused for its size either; beyond
    // it, reading whole tells.
    if (pixels > MaxGifPicturePixels)
        return -1;
    distinct += char(0x3B);
    const std::unique_ptr<TGIFPicture> gif = NewClipPicture(true);
    try {
        gif->LoadFromBytes(distinct);
    } catch (const std::exception &) {
        return -1;
    }
    return framesWithImages(gif->FrameList()) == int(kept.size()) ? int(layout->frames.size()) : -1;
}

} // namespace

int DecodedClipFrameCount(const QString &path)
{
    QFile file(path);
    QByteArray bytes;
    if (IsRegularFile(path) && file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    const int distinct = countDistinctFramesDecoded(bytes);
    if (distinct >= 0)
        return distinct;
    const std::unique_ptr<TGIFPicture> gif = NewClipPicture(true);
    gif->LoadFromFile(path);
    return framesWithImages(gif->FrameList());
}

TEffectClipFrames::~TEffectClipFrames() = default;

// The same pixel indices through the same colours; frame 0 carries the
// global table and the others their own, so the tables are compared by value.
bool TEffectClipFrames::sameFrames(int a, int b) const
{
    if (a == b)
        return true;
    TGIFSubImage *first = decodedFrame(a);
    TGIFSubImage *second = decodedFrame(b);
    if (first->FrameArea() != second->FrameArea() || first->IsInterlaced() != second->IsInterlaced() ||
        first->UsesKeyColor() || second->UsesKeyColor())
        return false;
    const TGIFColorMap &colorsA = first->ActiveColorTable();
    const TGIFColorMap &colorsB = second->ActiveColorTable();
    if (colorsA.ColorCount() != colorsB.ColorCount() ||
        std::memcmp(colorsA.Entries(), colorsB.Entries(), size_t(colorsA.ColorCount()) * 3) != 0)
        return false;
    return first->PixelDataSize() == second->PixelDataSize() && first->PixelData() && second->PixelData() &&
           std::memcmp(first->PixelData(), second->PixelData(), size_t(first->PixelDataSize())) == 0;
}

std::vector<bool> TEffectClipFrames::WholePictureFrames() const
{
    const int held = held_;
    std::vector<bool> whole(size_t(frameCount_), false);
    if (frameCount_ == 0)
        return whole;
    const int last = frameCount_ - 1;
    if (held <= 0 && !sameFrames(0, last))
        return whole;
    for (int k = 0; k < frameCount_; ++k)
        whole[size_t(k)] = k >= frameCount_ - held || sameFrames(k, last);
    return whole;
}

void TEffectClipFrames::RenderFrame(int index, QImage &bitmap)
{
    if (!decodedIndex_.empty() && decodedIndex_[size_t(index)] < 0)
        loadWhole();
    TGIFSubImage *frame = decodedFrame(index);
    if (renderIndices(*frame, bitmap))
        return;
    bitmap = frame->RenderedBitmap().convertToFormat(QImage::Format_BGR888);
    frame->DropRenderedBitmap(); // each frame is shown once per slot
}

// What rendering the frame and converting it to 24 bits gives, straight from
// its indices through its colours, into the caller's bitmap when that is of
// the frame's size and not shared. An index past the table shows entry 0, as
// in the rendered frame. False for frames that road leaves to the renderer:
// dithered rendering, no colour table.
bool TEffectClipFrames::renderIndices(TGIFSubImage &frame, QImage &bitmap) const
{
    const int width = frame.Width(), height = frame.Height();
    if (gif_->DitheredRendering() || frame.ActiveColorTable().ColorCount() == 0 || !frame.PixelData() ||
        frame.PixelDataSize() < int64_t(width) * height)
        return false;
    const QList<QRgb> palette = frame.FramePalette();
    if (palette.isEmpty())
        return false;
    uint8_t colours[256][3];
    for (int i = 0; i < 256; ++i) {
        const QRgb colour = palette[i < palette.size() ? i : 0];
        colours[i][0] = uint8_t(qBlue(colour));
        colours[i][1] = uint8_t(qGreen(colour));
        colours[i][2] = uint8_t(qRed(colour));
    }
    if (bitmap.width() != width || bitmap.height() != height || bitmap.format() != QImage::Format_BGR888 ||
        !bitmap.isDetached())
        bitmap = QImage(width, height, QImage::Format_BGR888);
    if (bitmap.isNull())
        return false;
    for (int y = 0; y < height; ++y) {
        const uint8_t *source = frame.PixelData() + size_t(y) * size_t(width);
        uint8_t *target = bitmap.scanLine(y);
        for (int x = 0; x < width; ++x, target += 3)
            std::memcpy(target, colours[source[x]], 3);
    }
    return true;
}
