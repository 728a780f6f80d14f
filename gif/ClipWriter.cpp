#include "gif/ClipWriter.h"

#include "common/MessagePump.h"
#include "gif/ClipFrameList.h"
#include "gif/ClipFramePrep.h"
#include "platform/Error.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QSaveFile>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <mutex>

namespace {

bool OnGuiThread()
{
    const auto *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void PutWord(QByteArray &out, int value)
{
    out += char(value & 0xFF);
    out += char((value >> 8) & 0xFF);
}

void PutControlExtension(QByteArray &out, const TIOParamsVals &params, const TClipFrame &frame)
{
    out += QByteArray::fromRawData("\x21\xF9\x04", 3);
    out += char((params.GifTransparent ? 1 : 0) + params.GifDisposal * 4);
    PutWord(out, params.GifDelay);
    out += char(frame.transparent);
    out += char(0);
}

void PutDescriptor(QByteArray &out, const TIOParamsVals &params, const TClipFrame &frame, bool localTable)
{
    out += char(0x2C);
    PutWord(out, params.GifLeft);
    PutWord(out, params.GifTop);
    PutWord(out, frame.width);
    PutWord(out, frame.height);
    const int interlace = params.GifInterlaced ? 64 : 0;
    out += char(localTable ? 0x80 + (frame.bits - 1) + interlace : interlace);
}

void PutTable(QByteArray &out, const TClipFrame &frame)
{
    out.append(reinterpret_cast<const char *>(frame.palette.data()), 3 << frame.bits);
}

void PutImageData(QByteArray &out, const TIOParamsVals &params, const TClipFrame &frame)
{
    const TGifCompressor compress = params.GifCompressor ? params.GifCompressor : DefaultGifCompressor.load();
    if (!compress)
        throw QxError(QStringLiteral("No LZW encoder is installed"));
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly | QIODevice::Append);
    compress(buffer, frame.height, frame.width, params.GifInterlaced, frame.pixels.data(), frame.bits);
}

// The comment block: one sub-block per line. A line whose length is 0 or a
// multiple of 256 would give a size byte of 0, which ends the block, so it is
// left out; longer lines keep their length modulo 256.
void PutComments(QByteArray &out, const QStringList &lines)
{
    out += QByteArray::fromRawData("\x21\xFE", 2);
    for (const QString &line : lines) {
        const QByteArray bytes = line.toUtf8();
        const int size = int(bytes.size() % 256);
        if (size == 0)
            continue;
        out += char(size);
        out += bytes.left(size);
    }
    out += char(0);
}

const char kLoopBlock[19] = {'\x21', '\xFF', '\x0B', 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0',
                             '\x03', '\x01', '\x00', '\x00', '\x00'};

} // namespace

TImgMIO::TImgMIO(TImgMView *view) : view_(view)
{
    if (view_)
        while (int(params_.size()) < view_->frames_.size())
            params_.push_back(std::make_unique<TIOParamsVals>());
}

TImgMIO::~TImgMIO() = default;

TIOParamsVals *TImgMIO::Params(int index)
{
    std::lock_guard lock(view_->mutex_);
    return index >= 0 && index < int(params_.size()) ? params_[size_t(index)].get() : nullptr;
}

int TImgMIO::ParamsCount() const
{
    std::lock_guard lock(view_->mutex_);
    return int(params_.size());
}

void TImgMIO::CopyFirstFrameParams()
{
    std::lock_guard lock(view_->mutex_);
    if (params_.empty())
        return;
    const TIOParamsVals first = *params_[0];
    for (size_t i = 1; i < params_.size(); ++i)
        *params_[i] = first;
}

void TImgMIO::ViewChanged(int kind, int index, int other)
{
    switch (kind) {
    case ImageInserted:
        InsertParams(index);
        break;
    case ImageDeleted:
        DeleteParams(index);
        break;
    case ImageMoved:
        MoveParams(index, other);
        break;
    case ImagesSwapped:
        SwapParams(index, other);
        break;
    default:
        break;
    }
}

void TImgMIO::InsertParams(int index)
{
    const int count = int(params_.size());
    auto record = std::make_unique<TIOParamsVals>();
    if (count > 0)
        *record = *params_[size_t(std::clamp(index, 0, count - 1))];
    if (index >= 0 && index < count)
        params_.insert(params_.begin() + index, std::move(record));
    else
        params_.push_back(std::move(record));
}

void TImgMIO::DeleteParams(int index)
{
    if (index >= 0 && index < int(params_.size()))
        params_.erase(params_.begin() + index);
}

void TImgMIO::MoveParams(int from, int to)
{
    const int count = int(params_.size());
    if (from < 0 || to < 0 || from == to || from >= count)
        return;
    auto record = std::move(params_[size_t(from)]);
    params_.erase(params_.begin() + from);
    if (to >= int(params_.size()))
        params_.push_back(std::move(record));
    else
        params_.insert(params_.begin() + to, std::move(record));
}

void TImgMIO::SwapParams(int a, int b)
{
    const int count = int(params_.size());
    if (a >= 0 && b >= 0 && a < count && b < count)
        std::swap(params_[size_t(a)], params_[size_t(b)]);
}

void TImgMIO::DoFinishWork()
{
    if (OnProgress)
        OnProgress(this, 100);
    if (OnFinishWork)
        OnFinishWork(this);
}

bool TImgMIO::SaveToFile(const QString &fileName)
{
    CancelRequested = false;
    QSaveFile file(fileName);
    // Unbuffered: every frame is handed over in one write whose result counts.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw QxError(QStringLiteral("文件保存失败!\r\n") + fileName + "\r\n" + file.errorString());
    if (!save(file, true, fileName)) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        throw QxError(QStringLiteral("文件保存失败!\r\n") + fileName + "\r\n" + file.errorString());
    return true;
}

bool TImgMIO::SaveFramesToStream(QIODevice &stream)
{
    CancelRequested = false;
    return save(stream, false, QString());
}

// The clip in one forward pass. Its bytes are those of the classic way of
// building it (a complete one-frame GIF, each further frame inserted after
// the last image, the loop block inserted after the global table).
bool TImgMIO::save(QIODevice &device, bool withLoop, const QString &where)
{
    bool complete = false;
    try {
        complete = writeClip(device, withLoop, where);
    } catch (...) {
        DoFinishWork();
        throw;
    }
    DoFinishWork();
    return complete;
}

namespace {

// A later frame of the clip, made ready and encoded by a worker thread.
struct LaterFrame {
    bool cancelled = false;
    QByteArray bytes;
};

LaterFrame EncodeLaterFrame(const QImage &image, TIOParamsVals params, const std::atomic<bool> &cancel)
{
    LaterFrame result;
    if (cancel.load()) {
        result.cancelled = true;
        return result;
    }
    const std::optional<TClipFrame> frame = PrepareClipFrame(image, params, false, cancel);
    if (!frame) {
        result.cancelled = true;
        return result;
    }
    result.bytes.reserve(qsizetype(frame->pixels.size() / 2 + 1024));
    PutControlExtension(result.bytes, params, *frame);
    PutDescriptor(result.bytes, params, *frame, true);
    PutTable(result.bytes, *frame);
    PutImageData(result.bytes, params, *frame);
    return result;
}

// Frames prepared at once: each runs on a thread of its own and holds its
// pixels, its encoded data and its quantizer's tables until written.
int FramesAtOnce() { return std::clamp(QThread::idealThreadCount(), 1, 8); }

} // namespace

bool TImgMIO::writeClip(QIODevice &device, bool withLoop, const QString &where)
{
    QList<QImage> frames;
    std::vector<TIOParamsVals> params;
    {
        std::lock_guard lock(view_->mutex_);
        frames = view_->frames_;
        for (const auto &record : params_)
            params.push_back(*record);
    }
    const int count = int(std::min<size_t>(size_t(frames.size()), params.size()));
    if (count == 0)
        return true;

    auto write = [&](const QByteArray &bytes) {
        if (device.write(bytes) != bytes.size())
            throw QxError(QStringLiteral("文件保存失败!\r\n") + (where.isEmpty() ? QString() : where + "\r\n")
                          + device.errorString());
    };
    const bool pump = OnGuiThread();
    const double step = 100.0 / count;
    auto progress = [&](int i) {
        if (OnProgress)
            OnProgress(this, int(i * step));
    };

    // The first frame makes the header, the global table and the comment.
    if (pump)
        PumpMessages();
    TIOParamsVals &first = params[0];
    first.SetImageIndex(0);
    if (CancelRequested)
        return false;
    const std::optional<TClipFrame> frame = PrepareClipFrame(frames[0], first, true, CancelRequested);
    if (!frame)
        return false;
    QByteArray version = first.GifVersion.left(6);
    version.append(6 - version.size(), '\0');
    // Inserting a frame or the loop block needs a "GIF" signature, and
    // either marks the file as version 89a.
    const bool onlyFirst = !version.startsWith("GIF");
    if (!onlyFirst && (count > 1 || withLoop))
        version.replace(3, 3, "89a");
    QByteArray out = version;
    out.reserve(qsizetype(frame->pixels.size() / 2 + 1024));
    PutWord(out, frame->width);
    PutWord(out, frame->height);
    out += char(0x80 + (frame->bits - 1) + (frame->bits - 1) * 16);
    out += char(frame->background);
    out += char(0);
    PutTable(out, *frame);
    if (withLoop && !onlyFirst)
        out.append(kLoopBlock, sizeof kLoopBlock);
    PutControlExtension(out, first, *frame);
    PutDescriptor(out, first, *frame, false);
    PutImageData(out, first, *frame);
    write(out);
    progress(0);
    QByteArray trailer;
    PutComments(trailer, first.GifComments);
    trailer += char(0x3B);
    if (onlyFirst) {
        write(trailer);
        return true;
    }
    if (CancelRequested)
        return false;

    // Later frames: prepared side by side, written in order.
    const int atOnce = FramesAtOnce();
    for (int next = 1; next < count; next += atOnce) {
        const int end = std::min(next + atOnce, count);
        std::vector<std::future<LaterFrame>> batch;
        for (int i = next; i < end; ++i) {
            params[size_t(i)].SetImageIndex(i);
            batch.push_back(std::async(std::launch::async, EncodeLaterFrame, frames[i], params[size_t(i)],
                                       std::cref(CancelRequested)));
        }
        for (auto &f : batch)
            while (f.wait_for(std::chrono::milliseconds(pump ? 10 : 1000)) != std::future_status::ready)
                if (pump)
                    PumpMessages(); // the GUI stays alive while the workers run
        for (int i = next; i < end; ++i) {
            const LaterFrame later = batch[size_t(i - next)].get(); // rethrows a worker's error
            if (later.cancelled)
                return false;
            write(later.bytes);
            progress(i);
            if (CancelRequested)
                return false;
        }
    }
    write(trailer);
    return true;
}
