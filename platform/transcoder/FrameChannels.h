#pragma once

// State shared between a frame adapter (GUI thread), the registry and the
// conversion thread that uses it. Everything but the adapter pointers is
// guarded by the channel's mutex.

#include "platform/transcoder/Transcoder.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

extern "C" {
#include <libavutil/buffer.h>
}

struct FrameInputChannel {
    enum class Request { None, Posted, Taken, Answered, Cancelled };

    std::mutex mutex;
    std::condition_variable wake;
    Request request = Request::None;
    quint64 serial = 0;
    TInputFrameInfo info;
    int result = -1;
    bool failed = false;
    QString error;
    bool alive = true;
    const void *owner = nullptr; // the encoder whose task reads it

    // The canvas the handler draws on: bgr24 rows, 64-byte aligned. The
    // frames read from it share it, so a frame is taken without a copy; it
    // is copied only when drawn on again while a frame still holds it.
    AVBufferRef *canvas = nullptr;
    int width = 0;
    int height = 0;
    qsizetype stride = 0;

    FrameInputChannel() = default;
    FrameInputChannel(const FrameInputChannel &) = delete;
    FrameInputChannel &operator=(const FrameInputChannel &) = delete;
    ~FrameInputChannel() { av_buffer_unref(&canvas); }

    TFrameInputAdapter *adapter = nullptr; // GUI thread only
};

struct FrameOutputChannel {
    std::mutex mutex;
    std::condition_variable wake;
    int inFlight = 0;       // frames posted to the GUI thread, not yet handled
    bool cancelled = false; // the owner stopped: do not wait for the GUI thread
    bool alive = true;
    const void *owner = nullptr;
    bool failed = false; // the handler raised: the task ends with `error`
    QString error;

    TFrameOutputAdapter *adapter = nullptr; // GUI thread only
};

qint64 RegisterChannel(const std::shared_ptr<FrameInputChannel> &channel);
qint64 RegisterChannel(const std::shared_ptr<FrameOutputChannel> &channel);
void UnregisterInputChannel(qint64 id);
void UnregisterOutputChannel(qint64 id);
std::shared_ptr<FrameInputChannel> FindInputChannel(qint64 id);
std::shared_ptr<FrameOutputChannel> FindOutputChannel(qint64 id);
