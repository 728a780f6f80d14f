// The frame-output adapter: every output frame of a "-f rawrgb" task goes to
// OnWriteFrame in the GUI thread through a queued call. A few frames may be
// in flight; beyond that the conversion thread waits (a stop wakes it).

#include "platform/transcoder/FrameAdapters.h"
#include "platform/transcoder/FrameChannels.h"

#include "platform/Error.h"

#include "platform/transcoder/GuiPost.h"

#include <QByteArray>
#include <QCoreApplication>

#include <cstring>

namespace {

constexpr int MaxFramesInFlight = 4;

class FrameOutputAdapter final : public TFrameOutputAdapter {
public:
    FrameOutputAdapter() : channel_(std::make_shared<FrameOutputChannel>())
    {
        PrepareGuiPosts();
        channel_->adapter = this;
        id_ = RegisterChannel(channel_);
    }

    ~FrameOutputAdapter() override
    {
        UnregisterOutputChannel(id_);
        std::lock_guard lock(channel_->mutex);
        channel_->alive = false;
        channel_->adapter = nullptr;
        channel_->wake.notify_all();
    }

    qint64 Id() const override { return id_; }

private:
    std::shared_ptr<FrameOutputChannel> channel_;
    qint64 id_ = 0;
};

// Counts a frame as in flight until the queued call holding it is gone.
struct InFlight {
    std::shared_ptr<FrameOutputChannel> channel;
    ~InFlight()
    {
        std::lock_guard lock(channel->mutex);
        --channel->inFlight;
        channel->wake.notify_all();
    }
};

} // namespace

std::unique_ptr<TFrameOutputAdapter> CreateFrameOutputAdapter() { return std::make_unique<FrameOutputAdapter>(); }

OutputWriter::FrameSink OpenFrameOutput(const void *owner, const TaskOutput &output, const std::atomic<bool> &cancel,
                                        std::shared_ptr<const EventGate> gate, quint64 epoch)
{
    auto channel = FindOutputChannel(output.frameOutputId);
    if (!channel)
        Fail(QStringLiteral("The frame output adapter %1 no longer exists.").arg(output.frameOutputId));
    if (!QCoreApplication::instance())
        Fail(QStringLiteral("The frame output needs an application object."));
    {
        std::lock_guard lock(channel->mutex);
        channel->owner = owner;
        // A cancel that came before this point found no owner to reach.
        channel->cancelled = cancel;
        channel->failed = false;
        channel->error.clear();
    }
    auto written = std::make_shared<int64_t>(0);
    return [channel, gate = std::move(gate), epoch, written](const AVFrame *frame) {
        if (!frame) {
            // The end: a handler failure on the last frames still fails the task.
            std::unique_lock lock(channel->mutex);
            channel->wake.wait(lock, [&] { return channel->inFlight == 0 || channel->cancelled || !channel->alive; });
            if (channel->failed)
                throw QxError(channel->error);
            return;
        }
        const int width = frame->width;
        const int height = frame->height;
        const qsizetype rowBytes = qsizetype(width) * 3;
        QByteArray rows(rowBytes * height, Qt::Uninitialized);
        for (int y = 0; y < height; ++y)
            std::memcpy(rows.data() + y * rowBytes, frame->data[0] + y * frame->linesize[0], size_t(rowBytes));
        const int64_t number = ++*written;
        {
            std::unique_lock lock(channel->mutex);
            channel->wake.wait(lock, [&] {
                return channel->inFlight < MaxFramesInFlight || channel->cancelled || !channel->alive;
            });
            if (channel->failed)
                throw QxError(channel->error);
            if (!channel->alive)
                return;
            ++channel->inFlight;
        }
        auto token = std::shared_ptr<InFlight>(new InFlight{channel});
        PostToGuiThread([channel, gate, epoch, rows, width, height, number, token] {
            if (!gate->open || gate->epoch != epoch)
                return;
            TFrameOutputAdapter *adapter = channel->adapter;
            if (!adapter || !adapter->OnWriteFrame)
                return;
            {
                std::lock_guard lock(channel->mutex);
                if (channel->failed)
                    return; // the task ends with the first failure
            }
            TOutputFrameInfo info;
            info.Width = width;
            info.Height = height;
            info.FrameNumber = number;
            info.Data = reinterpret_cast<const uchar *>(rows.constData());
            info.DataSize = rows.size();
            info.Adapter = adapter;
            try {
                HandlerScope scope;
                const auto handler = adapter->OnWriteFrame; // the handler may destroy its adapter
                handler(adapter, &info);
            } catch (const std::exception &e) {
                std::lock_guard lock(channel->mutex);
                channel->failed = true;
                channel->error = ExceptionMessage(e);
                channel->wake.notify_all();
            } catch (...) {
                std::lock_guard lock(channel->mutex);
                channel->failed = true;
                channel->error = QStringLiteral("The frame handler failed.");
                channel->wake.notify_all();
            }
        });
    };
}
