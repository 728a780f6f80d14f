#include "compose/GifScreenFrames.h"

#include "compose/EffectClipFrames.h"
#include "gif/GifInterlace.h"
#include "gif/GifPicture.h"
#include "platform/PictureReader.h"
#include "platform/RegularFile.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <exception>

namespace {

const QRgb White = 0xFFFFFF;

int Word(const uint8_t *at)
{
    return at[0] | at[1] << 8;
}

int TableColorCount(uint8_t packed)
{
    return (packed & 0x80) ? 2 << (packed & 7) : 0;
}

// The rectangle disposal 2 fills: the frame's corners moved onto the
// screen, so a frame lying past an edge fills the row or column at that
// edge, as the reader does.
QRect DisposalArea(const QRect &frame, QSize screen)
{
    const int right = screen.width() - 1, bottom = screen.height() - 1;
    return QRect(QPoint(std::min(frame.left(), right), std::min(frame.top(), bottom)),
                 QPoint(std::min(frame.right(), right), std::min(frame.bottom(), bottom)));
}

// Past the data sub-blocks from `at` and their terminator.
int64_t PastSubBlocks(const uint8_t *data, int64_t size, int64_t at)
{
    while (at < size) {
        const int length = data[at++];
        if (length == 0)
            break;
        at += length;
    }
    return at;
}

} // namespace

std::unique_ptr<TGifScreenFrames> TGifScreenFrames::Open(const QString &path, int frameCount)
{
    QFile file(path);
    if (!IsRegularFile(path) || !file.open(QIODevice::ReadOnly))
        return nullptr;
    std::unique_ptr<TGifScreenFrames> gif(new TGifScreenFrames);
    gif->bytes_ = file.readAll();
    const QByteArray &bytes = gif->bytes_;
    if (!bytes.startsWith("GIF87a") && !bytes.startsWith("GIF89a"))
        return nullptr;
    const std::optional<TGifBlockLayout> layout = PlainGifLayout(bytes);
    if (!layout || int(layout->frames.size()) != frameCount)
        return nullptr;
    const auto *data = reinterpret_cast<const uint8_t *>(bytes.constData());
    gif->headerEnd_ = layout->headerEnd;
    gif->screen_ = QSize(Word(data + 6), Word(data + 8));
    if (gif->screen_.isEmpty() || qint64(gif->screen_.width()) * gif->screen_.height() > MaxPicturePixels)
        return nullptr;
    gif->globalColorCount_ = TableColorCount(data[10]);
    gif->background_ = data[11];

    int64_t expectedBegin = layout->headerEnd;
    int key = -1;
    for (const TGifBlockLayout::Frame &blocks : layout->frames) {
        // Stray bytes between the blocks: the reader may see them otherwise.
        if (blocks.begin != expectedBegin)
            return nullptr;
        expectedBegin = blocks.end;
        Frame frame;
        frame.begin = blocks.begin;
        frame.end = blocks.end;
        bool control = false;
        for (int64_t at = blocks.begin; at < blocks.image; at = PastSubBlocks(data, bytes.size(), at + 2)) {
            if (data[at + 1] != 0xF9)
                continue;
            control = true;
            const uint8_t packed = data[at + 3];
            frame.disposal = (packed >> 2) & 7;
            key = (packed & 1) ? data[at + 6] : -1;
        }
        if (!control)
            frame.disposal = 0;
        frame.key = key;
        const uint8_t *descriptor = data + blocks.image;
        frame.rect = QRect(Word(descriptor + 1), Word(descriptor + 3), Word(descriptor + 5), Word(descriptor + 7));
        frame.image = blocks.image;
        frame.interlaced = descriptor[9] & 0x40;
        // The reader lays the rows of an interlaced frame showing 3 or 4 rows
        // in an order of its own.
        const int shownRows = std::min(frame.rect.bottom(), gif->screen_.height() - 1) - frame.rect.top() + 1;
        if (frame.interlaced && (shownRows == 3 || shownRows == 4))
            return nullptr;
        frame.colorCount = TableColorCount(descriptor[9]);
        if (frame.colorCount > 0)
            frame.colors = blocks.image + 10;
        else if (gif->globalColorCount_ == 0)
            return nullptr; // no colours at all
        gif->frames_.push_back(frame);
    }
    const Frame &first = gif->frames_.front();
    // A first frame over the whole screen is laid on a screen the reader
    // never cleared, and disposal 3 would bring that back.
    if (first.disposal == 3 && first.rect.contains(QRect(QPoint(0, 0), gif->screen_)))
        return nullptr;
    if (first.key >= 0) {
        gif->startColor_ = White;
    } else {
        // The reader fills the screen from a first frame's own table
        // unreliably.
        if (first.colors >= 0)
            return nullptr;
        gif->startColor_ = gif->background_ < gif->globalColorCount_
                               ? qRgb(data[13 + 3 * gif->background_], data[14 + 3 * gif->background_],
                                      data[15 + 3 * gif->background_]) & White
                               : White;
    }
    return gif;
}

double TGifScreenFrames::MeanFrameShare() const
{
    const QRect screen(QPoint(0, 0), screen_);
    double covered = 0;
    for (const Frame &frame : frames_) {
        const QRect shown = frame.rect & screen;
        covered += double(shown.width()) * shown.height();
    }
    return covered / (double(screen_.width()) * screen_.height() * double(frames_.size()));
}

TIndexColors TGifScreenFrames::colorsOf(const Frame &frame) const
{
    TIndexColors colors;
    colors.fill(White);
    const auto *data = reinterpret_cast<const uint8_t *>(bytes_.constData());
    const uint8_t *table = frame.colors >= 0 ? data + frame.colors : data + 13;
    const int count = frame.colors >= 0 ? frame.colorCount : globalColorCount_;
    for (int i = 0; i < count; ++i)
        colors[size_t(i)] = qRgb(table[3 * i], table[3 * i + 1], table[3 * i + 2]) & White;
    return colors;
}

QRgb TGifScreenFrames::disposalColor(const Frame &frame, const TScreenPixels &pixels) const
{
    if (frame.key >= 0)
        return White;
    // Without a global table there is no background colour: the reader
    // takes the screen's top-left pixel.
    if (globalColorCount_ == 0)
        return pixels.Copy(QRect(0, 0, 1, 1)).pixel(0, 0) & White;
    return colorsOf(frame)[size_t(background_)];
}

bool TGifScreenFrames::Show(int index, TScreenPixels &pixels, QRect &changed)
{
    if (index < 0 || index >= int(frames_.size()) || (index > 0 && index != shown_ + 1))
        return false;
    const Frame &frame = frames_[size_t(index)];
    const QRect screen(QPoint(0, 0), screen_);
    changed = QRect();
    if (index == 0) {
        pixels.Reset(startColor_);
    } else {
        const Frame &before = frames_[size_t(index - 1)];
        if (before.disposal == 2) {
            const QRect area = DisposalArea(before.rect, screen_);
            pixels.Fill(area, disposalColor(before, pixels));
            changed |= area;
        } else if (before.disposal == 3 && !saved_.isNull()) {
            pixels.Paste(savedAt_, saved_);
            changed |= QRect(savedAt_, saved_.size());
        }
    }
    saved_ = QImage();
    shown_ = -1;
    const QRect area = frame.rect & screen;
    if (frame.disposal == 3 && !area.isEmpty()) {
        saved_ = pixels.Copy(area);
        savedAt_ = area.topLeft();
    }

    // The frame alone, decoded by the program's codec from a GIF of the
    // header and its own blocks, cut to the screen. An interlaced frame is
    // read as its rows come, and they are laid in interlaced order over the
    // rows the screen shows.
    QByteArray one = bytes_.left(headerEnd_) + bytes_.mid(frame.begin, frame.end - frame.begin) + char(0x3B);
    if (frame.interlaced)
        one[qsizetype(headerEnd_ + frame.image - frame.begin + 9)] &= char(~0x40);
    TGIFPicture picture;
    picture.CutFramesToScreen = true;
    bool warned = false;
    picture.OnFormatWarning = [&warned](const void *, int, const QString &) { warned = true; };
    try {
        picture.LoadFromBytes(one);
    } catch (const std::exception &) {
        return false;
    }
    if (warned || picture.FrameList().FrameTotal() < 1)
        return false;
    TGIFSubImage *decoded = picture.FrameList().FrameAt(0);
    if (!decoded->PixelsComplete() || !decoded->PixelData())
        return false;
    const int width = decoded->Width(), height = decoded->Height();
    const uint8_t *indices = decoded->PixelData();
    std::vector<uint8_t> laid;
    if (frame.interlaced) {
        laid.resize(size_t(width) * size_t(height));
        const uint8_t *sent = indices;
        for (int pass = 0; pass < kInterlacePasses; ++pass)
            for (int y = kInterlaceStart[pass]; y < height; y += kInterlaceStep[pass], sent += width)
                std::memcpy(laid.data() + size_t(y) * size_t(width), sent, size_t(width));
        indices = laid.data();
    }
    changed |= pixels.Draw(QPoint(decoded->Left(), decoded->Top()), indices, width, height, width, colorsOf(frame),
                           frame.key);
    shown_ = index;
    return true;
}
