// The frame-input adapter and the task input that reads it: the conversion
// thread posts a request and waits; the GUI thread runs OnReadFrameCanvas on
// the adapter's canvas and answers.

#include "platform/transcoder/FrameAdapters.h"
#include "platform/transcoder/FrameChannels.h"

#include "platform/Error.h"

#include "platform/transcoder/GuiPost.h"

#include <cstring>

namespace {

using Request = FrameInputChannel::Request;

// The adapter shares its channel with any source reading it, while the registry keeps only a weak
// pointer. A source's shared pointer therefore keeps the channel alive after the adapter is gone.
class FrameInputAdapter final : public TFrameInputAdapter {
public:
    FrameInputAdapter() : channel_(std::make_shared<FrameInputChannel>())
    {
        PrepareGuiPosts();
        channel_->adapter = this;
        // Registration comes last, so the adapter pointer is set before any lookup can find the
        // channel.
        id_ = RegisterChannel(channel_);
    }

    ~FrameInputAdapter() override
    {
        // Unregistering first stops new tasks from finding the channel. Setting alive to false
        // makes waiting reads end and later queued calls return.
        UnregisterInputChannel(id_);
        std::lock_guard lock(channel_->mutex);
        channel_->alive = false;
        channel_->adapter = nullptr;
        // A Posted request is cancelled to wake its reader. A Taken one is left alone: its handler
        // is running, and ServeFrameRequest still answers it once the handler returns.
        if (channel_->request == Request::Posted) {
            channel_->request = Request::Cancelled;
            channel_->wake.notify_all();
        }
    }

    qint64 Id() const override { return id_; }

private:
    std::shared_ptr<FrameInputChannel> channel_;
    qint64 id_ = 0;
};

// Runs in the GUI thread for one posted request.
void ServeFrameRequest(const std::shared_ptr<FrameInputChannel> &c, quint64 serial)
{
    TFrameInputAdapter *adapter = nullptr;
    TInputFrameInfo info;
    {
        std::lock_guard lock(c->mutex);
        // The serial check drops a queued call for a replaced request. For example, a call for
        // serial 4 that runs while serial 5 is Posted does nothing.
        if (c->request != Request::Posted || c->serial != serial || !c->alive)
            return;
        // Taken hands the canvas to the handler. The handler runs without the mutex held, because
        // it may destroy its adapter, and the destructor locks that same mutex.
        c->request = Request::Taken;
        adapter = c->adapter;
        info = c->info;
    }
    // The buffer is the handler's alone while the request is taken.
    uchar *const pixels = c->canvas->data;
    // The QImage wraps the canvas bytes without copying, so drawing on it writes straight into the
    // buffer the next frame will reference.
    QImage canvas(pixels, c->width, c->height, c->stride, QImage::Format_BGR888);
    // The result stays -1 when no handler is set, and read treats that as the end of input.
    int result = -1;
    bool failed = false;
    QString error;
    try {
        HandlerScope scope;
        // A copy: the handler may destroy its adapter.
        if (const auto handler = adapter->OnReadFrameCanvas)
            result = handler(adapter, canvas, &info);
        // A picture assigned in place of the canvas has other bits. It is size-checked, converted
        // to bgr24 and copied row by row at the canvas stride: a width of 100 copies 300 bytes
        // into rows 320 bytes apart.
        if (result == 0 && canvas.constBits() != pixels) {
            // The handler put another picture in place of the canvas.
            if (canvas.size() != QSize(c->width, c->height))
                throw QxError(QStringLiteral("The frame handler gave a %1x%2 picture for a %3x%4 frame.")
                                  .arg(canvas.width()).arg(canvas.height()).arg(c->width).arg(c->height));
            const QImage bgr = canvas.convertToFormat(QImage::Format_BGR888);
            for (int y = 0; y < c->height; ++y)
                std::memcpy(pixels + y * c->stride, bgr.constScanLine(y), size_t(c->width) * 3);
        }
    } catch (const std::exception &e) {
        // Failures are stored instead of escaping the queued call; read rethrows them on the
        // conversion thread.
        failed = true;
        error = ExceptionMessage(e);
    } catch (...) {
        failed = true;
        error = QStringLiteral("The frame handler failed.");
    }
    std::lock_guard lock(c->mutex);
    // The answer is written only if the request is still the taken one with the same serial.
    if (c->request != Request::Taken || c->serial != serial)
        return; // cancelled meanwhile: nobody waits for this answer
    c->request = Request::Answered;
    c->result = result;
    c->info = info;
    c->failed = failed;
    c->error = error;
    c->wake.notify_all();
}

class FrameInputSource final : public MediaSource {
public:
    FrameInputSource(std::shared_ptr<FrameInputChannel> channel, const InputOptionSet &options,
                     const void *owner, const std::atomic<bool> &cancel)
        : channel_(std::move(channel)), cancel_(cancel), owner_(owner)
    {
        params_.width = options.width;
        params_.height = options.height;
        params_.format = AV_PIX_FMT_BGR24;
        params_.sampleAspect = AVRational{1, 1};
        // With no rate given the input runs at 15 frames per second.
        params_.frameRate = options.rateNum > 0 ? AVRational{options.rateNum, options.rateDen} : AVRational{15, 1};
        startUs_ = std::max<int64_t>(options.startUs, 0);
        limitUs_ = options.durationUs;
        // frameUs_ is one frame period in microseconds: at 25/1 it is 1000000*1/25 = 40000.
        frameUs_ = av_rescale(AV_TIME_BASE, params_.frameRate.den, params_.frameRate.num);

        std::lock_guard lock(channel_->mutex);
        channel_->owner = owner;
        channel_->request = Request::None;
        channel_->width = params_.width;
        channel_->height = params_.height;
        // The stride rounds the bytes per row up to a multiple of 64: width 100 gives 300 bytes,
        // rounded to 320.
        channel_->stride = (qsizetype(params_.width) * 3 + 63) & ~qsizetype(63);
        // A canvas left from an earlier task is released here; frames that still reference it keep
        // their own reference.
        av_buffer_unref(&channel_->canvas);
        // Padded past the last row: converters read whole vectors.
        channel_->canvas = av_buffer_allocz(size_t(channel_->stride) * size_t(params_.height) + 64);
        if (!channel_->canvas)
            throw std::bad_alloc();
    }

    ~FrameInputSource() override
    {
        std::lock_guard lock(channel_->mutex);
        // The owner is cleared only if it is still this source, so a newer source that took the
        // channel keeps its owner.
        if (channel_->owner == owner_)
            channel_->owner = nullptr;
    }

    bool hasVideo() const override { return true; }
    bool asksAfterStop() const override { return true; }
    bool hasAudio() const override { return false; }
    VideoParams videoParams() const override { return params_; }
    AudioParams audioParams() const override { return {}; }
    int64_t durationUs() const override { return limitUs_; }
    int64_t limitUs() const override { return limitUs_; }
    void select(bool, bool) override {}

    bool read(AVFrame *frame, MediaKind &kind) override
    {
        if (ended_)
            return false;
        // Frame numbers start at 1 and advance even on a read that ends.
        const int number = ++frameNumber_;
        std::unique_lock lock(channel_->mutex);
        // A stopped task or a destroyed adapter ends the reading without posting a request.
        if (cancel_ || !channel_->alive)
            return end();
        // The timestamp offered to the handler comes from the frame number and rate: frame 3 at
        // 25/1 gives 2*1000000*1/25 = 80000.
        channel_->info.Timestamp = av_rescale(number - 1, int64_t(AV_TIME_BASE) * params_.frameRate.den,
                                              params_.frameRate.num);
        channel_->info.PrevTimestamp = lastTimestamp_;
        channel_->info.FrameNumber = number;
        // A frame before may still hold the canvas: the handler draws on a copy.
        Check(av_buffer_make_writable(&channel_->canvas), QStringLiteral("Cannot allocate a frame"));
        channel_->request = Request::Posted;
        const quint64 serial = ++channel_->serial;
        // The queued call holds its own channel pointer and the serial, so it stays valid after
        // the source is gone.
        if (!PostToGuiThread([c = channel_, serial] { ServeFrameRequest(c, serial); }))
            Fail(QStringLiteral("The frame input needs an application object."));
        // The wait ends on an answer, or on a cancel from the adapter's destructor or from
        // CancelFrameRequests.
        channel_->wake.wait(lock, [this] {
            return channel_->request == Request::Answered || channel_->request == Request::Cancelled;
        });
        if (channel_->request == Request::Cancelled)
            return end();
        // Resetting to None before the error checks leaves the channel ready for the next request
        // even when this read throws.
        channel_->request = Request::None;
        if (channel_->failed)
            throw QxError(channel_->error);
        // Any nonzero handler result ends the input, as the end of a file would.
        if (channel_->result != 0)
            return end();

        int64_t timestamp = channel_->info.Timestamp;
        // A timestamp that does not rise is moved just past the last one: a repeated 80000 becomes
        // 80001.
        if (number > 1 && timestamp <= lastTimestamp_)
            timestamp = lastTimestamp_ + 1; // times must rise
        // The limit counts from the start point: with -ss 1000000 and -t 5000000, a timestamp of
        // 6000000 or later ends the reading.
        if (limitUs_ >= 0 && timestamp - startUs_ >= limitUs_)
            return end(); // past -t: the reading ends here, as for a file input
        frame->width = params_.width;
        frame->height = params_.height;
        frame->format = AV_PIX_FMT_BGR24;
        // The frame takes a reference to the canvas rather than a copy; the next read copies the
        // canvas only if this frame still holds it.
        frame->buf[0] = av_buffer_ref(channel_->canvas);
        if (!frame->buf[0])
            throw std::bad_alloc();
        frame->data[0] = frame->buf[0]->data;
        frame->linesize[0] = int(channel_->stride);
        lock.unlock();

        frame->pts = timestamp - startUs_;
        // Each frame lasts until the next timestamp; the first one gets a single frame period.
        frame->pkt_duration = number > 1 ? timestamp - lastTimestamp_ : frameUs_;
        frame->sample_aspect_ratio = params_.sampleAspect;
        lastTimestamp_ = timestamp;
        position_ = frame->pts;
        kind = MediaKind::Video;
        return true;
    }

private:
    std::shared_ptr<FrameInputChannel> channel_;
    const std::atomic<bool> &cancel_;
    const void *owner_;
    VideoParams params_;
    int64_t startUs_ = 0;
    int64_t limitUs_ = -1;
    int64_t frameUs_ = 0;
    int frameNumber_ = 0;
    int64_t lastTimestamp_ = 0;
    bool ended_ = false;
    // end latches, so every later read returns false without posting a request.
    bool end()
    {
        ended_ = true;
        return false;
    }
};

} // namespace

std::unique_ptr<TFrameInputAdapter> CreateFrameInputAdapter() { return std::make_unique<FrameInputAdapter>(); }

std::unique_ptr<MediaSource> OpenFrameInput(const void *owner, const TaskInput &input, const std::atomic<bool> &cancel)
{
    // The channel is looked up again because the adapter may have been destroyed since the task's
    // id was resolved.
    auto channel = FindInputChannel(input.frameInputId);
    if (!channel)
        Fail(QStringLiteral("The frame input adapter %1 no longer exists.").arg(input.frameInputId));
    return std::make_unique<FrameInputSource>(std::move(channel), input.options, owner, cancel);
}
