#pragma once

// The frame-input ("frameinput") and frame-output ("rawrgb") adapters as the
// encoder and the conversion threads see them. Adapters are found through a
// registry of live adapters by an id, never by an address written as text.

#include "platform/transcoder/MediaSource.h"
#include "platform/transcoder/OutputWriter.h"
#include "platform/transcoder/TaskRunner.h"

#include <memory>

inline constexpr const char *FrameInputFormatName = "frameinput";
inline constexpr const char *FrameOutputFormatName = "rawrgb";

void RegisterFrameInput();
void RegisterFrameOutput();
bool FrameInputFormatRegistered();
bool FrameOutputFormatRegistered();

// The id of a live adapter named by a task's file name; raises otherwise.
qint64 ResolveFrameInputId(const QString &fileName, const InputOptionSet &options);
qint64 ResolveFrameOutputId(const QString &fileName);

// Lets the GUI thread drop the events of an encoder that cleared its tasks
// or was destroyed. GUI thread only.
struct EventGate {
    quint64 epoch = 0;
    bool open = true;
};

// Opened on the conversion thread when a task starts; `owner` identifies the
// encoder for CancelFrameRequests; once `cancel` is set no request is posted
// and no frame output waits for the GUI thread.
std::unique_ptr<MediaSource> OpenFrameInput(const void *owner, const TaskInput &input, const std::atomic<bool> &cancel);
OutputWriter::FrameSink OpenFrameOutput(const void *owner, const TaskOutput &output, const std::atomic<bool> &cancel,
                                        std::shared_ptr<const EventGate> gate, quint64 epoch);

// Cancels the owner's frame requests that no handler has taken yet; with
// `evenTaken`, also one whose handler runs (the owner is being destroyed from
// inside it). Wakes the owner's conversion threads waiting on frame output.
void CancelFrameRequests(const void *owner, bool evenTaken);

// Depth of handlers of this library running on the GUI thread; a waiting
// stop inside one would deadlock, so it does not wait.
int &HandlerDepth();
struct HandlerScope {
    HandlerScope() { ++HandlerDepth(); }
    ~HandlerScope() { --HandlerDepth(); }
    HandlerScope(const HandlerScope &) = delete;
    HandlerScope &operator=(const HandlerScope &) = delete;
};

std::unique_ptr<TFrameInputAdapter> CreateFrameInputAdapter();
std::unique_ptr<TFrameOutputAdapter> CreateFrameOutputAdapter();
