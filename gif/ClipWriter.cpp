#include "gif/ClipWriter.h"

#include "common/MessagePump.h"
#include "gif/ClipFrameList.h"
#include "gif/ClipFramePrep.h"
#include "gif/GifException.h"
#include "platform/Error.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QSaveFile>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstring>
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

void PutTable(QByteArray &out, const TClipFrame &frame)
{
    out.append(reinterpret_cast<const char *>(frame.palette.data()), 3 << frame.bits);
}

void PutImageData(QByteArray &out, const TIOParamsVals &params, const TClipFrame &frame)
{
    const TGifCompressor compress = params.GifCompressor ? params.GifCompressor : DefaultGifCompressor.load();
    if (!compress)
        throw QxError(GifMsg::NoLzwEncoder);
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

// One frame of the clip, made ready and encoded by a worker thread: its
// control block, local table and image data, and what its descriptor and
// the header (first frame) need. A later equal frame is written from it too.
struct EncodedFrame {
    bool cancelled = false;
    QByteArray control;
    int left = 0, top = 0, width = 0, height = 0, bits = 8;
    bool interlaced = false;
    uint8_t background = 0;
    QByteArray table;
    QByteArray data;
};

// The frame's blocks: with `localTable` (every frame but the first) its
// colour table follows the descriptor.
QByteArray FrameBlocks(const EncodedFrame &frame, bool localTable)
{
    QByteArray out = frame.control;
    out.reserve(out.size() + 10 + frame.table.size() + frame.data.size());
    out += char(0x2C);
    PutWord(out, frame.left);
    PutWord(out, frame.top);
    PutWord(out, frame.width);
    PutWord(out, frame.height);
    const int interlace = frame.interlaced ? 64 : 0;
    out += char(localTable ? 0x80 + (frame.bits - 1) + interlace : interlace);
    if (localTable)
        out += frame.table;
    out += frame.data;
    return out;
}

EncodedFrame EncodeFrame(const QImage &image, TIOParamsVals params, bool firstFrame, const std::atomic<bool> &cancel)
{
    EncodedFrame result;
    if (cancel.load()) {
        result.cancelled = true;
        return result;
    }
    const std::optional<TClipFrame> frame = PrepareClipFrame(image, params, firstFrame, cancel);
    if (!frame) {
        result.cancelled = true;
        return result;
    }
    PutControlExtension(result.control, params, *frame);
    result.left = params.GifLeft;
    result.top = params.GifTop;
    result.width = frame->width;
    result.height = frame->height;
    result.bits = frame->bits;
    result.interlaced = params.GifInterlaced;
    result.background = frame->background;
    PutTable(result.table, *frame);
    result.data.reserve(qsizetype(frame->pixels.size() / 2 + 1024));
    PutImageData(result.data, params, *frame);
    return result;
}

// Whether the writer sees the same pixels: same format, size and colour
// table, and the same bytes in every row (a stricter test than need be for
// the unused bits of 1-bit rows, which never makes unequal frames equal).
bool SamePixels(const QImage &a, const QImage &b)
{
    if (a.cacheKey() == b.cacheKey())
        return true;
    if (a.format() != b.format() || a.size() != b.size() || a.colorTable() != b.colorTable())
        return false;
    const size_t rowBytes = (size_t(a.width()) * size_t(a.depth()) + 7) / 8;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), rowBytes) != 0)
            return false;
    return true;
}

// The records of two frames ask for the same bytes when they differ at most
// in the frame they stand for.
bool SameWriting(const TIOParamsVals &a, TIOParamsVals b)
{
    b.GifImageIndex = a.GifImageIndex;
    return a == b;
}

// For every frame, the earliest frame whose encoded bytes it can take: an
// equal frame with the same record. The first frame is made ready apart from
// the others only with one bit per pixel (see PrepareClipFrame), so it can
// serve the later ones otherwise.
std::vector<int> EncodingSources(const QList<QImage> &frames, const std::vector<TIOParamsVals> &params, int count)
{
    auto source = std::vector<int>(size_t(count));
    for (int i = 0; i < count; ++i) {
        source[size_t(i)] = i;
        for (int j = 0; j < i; ++j) {
            if (source[size_t(j)] != j)
                continue;
            if (j == 0 && std::clamp(params[0].BitsPerSample, 1, 8) == 1)
                continue;
            if (SameWriting(params[size_t(i)], params[size_t(j)]) && SamePixels(frames[i], frames[j])) {
                source[size_t(i)] = j;
                break;
            }
        }
    }
    return source;
}

// Frames prepared at once, each on a thread of its own, holding its pixels,
// its encoded data and its quantizer's tables until written.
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
    int count = int(std::min<size_t>(size_t(frames.size()), params.size()));
    if (count == 0)
        return true;

    QByteArray version = params[0].GifVersion.left(6);
    version.append(6 - version.size(), '\0');
    // Adding a frame or the loop block needs a "GIF" signature, and either
    // marks the file as version 89a; without one the file keeps frame 0 only.
    const bool gifSignature = version.startsWith("GIF");
    if (!gifSignature)
        count = 1;
    else if (count > 1 || withLoop)
        version.replace(3, 3, "89a");

    auto write = [&](const QByteArray &bytes) {
        // A disk that fills part-way gives a short count and no error; the
        // write of the rest then fails with the system's reason.
        qint64 done = 0, got = 0;
        while (done < bytes.size() && (got = device.write(bytes.constData() + done, bytes.size() - done)) > 0)
            done += got;
        if (done != bytes.size())
            throw QxError(QStringLiteral("文件保存失败!\r\n") + (where.isEmpty() ? QString() : where + "\r\n")
                          + device.errorString());
    };
    const bool pump = OnGuiThread();
    const double step = 100.0 / count;

    // Frames are prepared side by side and written in order as they finish;
    // a frame equal to an earlier one is written from that one's bytes.
    const std::vector<int> source = EncodingSources(frames, params, count);
    auto lastUse = std::vector<int>(size_t(count));
    for (int i = 0; i < count; ++i)
        lastUse[size_t(source[size_t(i)])] = i;
    auto encoded = std::vector<std::shared_future<EncodedFrame>>(size_t(count));
    int launched = 0, working = 0;
    const int atOnce = FramesAtOnce();
    auto launch = [&] {
        for (; launched < count && working < atOnce; ++launched) {
            if (source[size_t(launched)] != launched)
                continue;
            params[size_t(launched)].SetImageIndex(launched);
            encoded[size_t(launched)] = std::async(std::launch::async, EncodeFrame, frames[launched],
                                                   params[size_t(launched)], launched == 0, std::cref(CancelRequested))
                                            .share();
            ++working;
        }
    };
    // Leaves no worker running when the pass ends early.
    struct Drain {
        std::vector<std::shared_future<EncodedFrame>> &encoded;
        ~Drain()
        {
            for (auto &f : encoded)
                if (f.valid())
                    f.wait();
        }
    } drain{encoded};

    for (int i = 0; i < count; ++i) {
        if (pump)
            PumpMessages();
        if (CancelRequested)
            return false;
        launch();
        const int from = source[size_t(i)];
        std::shared_future<EncodedFrame> &next = encoded[size_t(from)];
        while (next.wait_for(std::chrono::milliseconds(pump ? 10 : 1000)) != std::future_status::ready)
            if (pump)
                PumpMessages(); // the GUI stays alive while the workers run
        const EncodedFrame frame = next.get(); // rethrows a worker's error
        if (from == i)
            --working;
        if (lastUse[size_t(from)] == i)
            next = {}; // no later frame takes these bytes
        if (frame.cancelled)
            return false;
        if (i == 0) {
            QByteArray header = version;
            PutWord(header, frame.width);
            PutWord(header, frame.height);
            header += char(0x80 + (frame.bits - 1) + (frame.bits - 1) * 16);
            header += char(frame.background);
            header += char(0);
            header += frame.table;
            if (withLoop && gifSignature)
                header.append(kLoopBlock, sizeof kLoopBlock);
            write(header);
        }
        write(FrameBlocks(frame, i > 0));
        if (OnProgress)
            OnProgress(this, int(i * step));
        if (CancelRequested)
            return false;
    }
    QByteArray trailer;
    PutComments(trailer, params[0].GifComments);
    trailer += char(0x3B);
    write(trailer);
    return true;
}
