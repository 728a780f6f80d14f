/*
 * Runs an encoder on its own thread, with a frame queue going in and a packet queue coming out,
 * both guarded by one mutex and one condition variable that every change signals. send queues
 * frames and blocks by the picture count, run codes them one at a time, code queues each packet,
 * and receive hands the packets out. A failure on the thread is stored and raised by the next
 * send, or by receive once no packet is left.
 */
#include "platform/transcoder/EncodeThread.h"

// thread_ is the last member, so the thread starts only after the queues and the layout it uses
// are built.
EncodeThread::EncodeThread(AVCodecContext *encoder, bool arrangeInput, int depth)
    : encoder_(encoder), depth_(size_t(std::max(depth, 1))),
      layout_(arrangeInput && EncoderInputLayout::Applies(encoder) ? std::make_unique<EncoderInputLayout>(encoder)
                                                                    : nullptr),
      thread_([this] { run(); })
{
}

EncodeThread::~EncodeThread()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // The thread leaves at its next wait, so this waits at most for the frame being coded.
    thread_.join();
}

namespace {

// Repeated frames are bounded too, so that a frame rate raised a thousandfold
// does not queue without end.
constexpr size_t MaxQueuedFrames = 256;

bool SharesPicture(const AVFrame *a, const AVFrame *b)
{
    return a && b && a->buf[0] && b->buf[0] && a->buf[0]->buffer == b->buf[0]->buffer;
}

} // namespace

void EncodeThread::send(AVFrame *frame)
{
    FramePtr item;
    if (frame) {
        item = NewFrame();
        av_frame_move_ref(item.get(), frame);
    }
    std::unique_lock lock(mutex_);
    // A frame counts as a new picture unless its buffer is that of the last queued frame; a null
    // end frame always counts.
    const auto repeats = [&] { return !frames_.empty() && SharesPicture(frames_.back().get(), item.get()); };
    // With depth 1: P is queued (pictures_ 1), and a repeat of P passes at once, but a new picture
    // Q waits until run has taken both P and its repeat and pictures_ is back at 0.
    wake_.wait(lock, [&] {
        return failure_ || (frames_.size() < MaxQueuedFrames && (pictures_ < depth_ || repeats()));
    });
    rethrowFailure();
    // Checked again after the wait, since run may have taken the last queued frame meanwhile.
    if (!repeats())
        ++pictures_;
    frames_.push_back(std::move(item));
    lock.unlock();
    wake_.notify_all();
}

bool EncodeThread::receive(AVPacket *packet, bool wait)
{
    std::unique_lock lock(mutex_);
    if (wait)
        wake_.wait(lock, [this] { return failure_ || !packets_.empty() || ended_; });
    // Packets coded before a failure are still delivered; the failure is raised only once none is
    // left.
    if (packets_.empty()) {
        rethrowFailure();
        return false;
    }
    av_packet_move_ref(packet, packets_.front().get());
    packets_.pop_front();
    return true;
}

void EncodeThread::rethrowFailure()
{
    if (failure_)
        std::rethrow_exception(failure_);
}

void EncodeThread::run()
{
    for (;;) {
        FramePtr frame;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !frames_.empty(); });
            if (stopping_)
                return;
            frame = std::move(frames_.front());
            frames_.pop_front();
            // The frame behind it now heads the queue: it counts unless it
            // repeats this one, whose picture the encoder holds meanwhile.
            if (frames_.empty() || !SharesPicture(frame.get(), frames_.front().get()))
                --pictures_;
        }
        wake_.notify_all(); // room for the next frame
        const bool end = !frame;
        // A null frame flushes the encoder, so code drains its last packets before ended_ is set.
        try {
            if (!end && layout_)
                frame = layout_->Arrange(std::move(frame));
            code(frame.get());
            // The frame is released before Taken is called.
            if (!end && layout_) {
                frame.reset();
                layout_->Taken();
            }
        } catch (...) {
            // Check() has taken this thread's FFmpeg log lines into the error.
            std::lock_guard lock(mutex_);
            failure_ = std::current_exception();
            wake_.notify_all();
            return;
        }
        if (end) {
            std::lock_guard lock(mutex_);
            ended_ = true;
            wake_.notify_all();
            return;
        }
    }
}

void EncodeThread::code(AVFrame *frame)
{
    Check(avcodec_send_frame(encoder_, frame), QStringLiteral("Cannot encode"));
    for (;;) {
        PacketPtr packet = NewPacket();
        const int r = avcodec_receive_packet(encoder_, packet.get());
        // EAGAIN means the encoder wants the next frame; EOF comes only after the flush.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return;
        Check(r, QStringLiteral("Cannot encode"));
        {
            std::lock_guard lock(mutex_);
            packets_.push_back(std::move(packet));
        }
        wake_.notify_all();
    }
}
