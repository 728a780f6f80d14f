#pragma once

// The frame-input ("frameinput") and frame-output ("rawrgb") adapters as
// the encoder and the conversion threads see them.

#include "platform/transcoder/MediaSource.h"
#include "platform/transcoder/OutputWriter.h"
#include "platform/transcoder/TaskRunner.h"

class Encoder;

inline constexpr const char *FrameInputFormatName = "frameinput";
inline constexpr const char *FrameOutputFormatName = "rawrgb";

void RegisterFrameInput();
void RegisterFrameOutput();
bool FrameInputFormatRegistered();
bool FrameOutputFormatRegistered();

// The id of a live adapter named by a task's file name; raises otherwise.
qint64 ResolveFrameInputId(const QString &fileName, const InputOptionSet &options);
qint64 ResolveFrameOutputId(const QString &fileName);

// Called on the conversion thread when the task starts.
std::unique_ptr<MediaSource> OpenFrameInput(Encoder *encoder, const TaskInput &input);
OutputWriter::FrameSink OpenFrameOutput(Encoder *encoder, const TaskOutput &output);

// Cancels the frame requests of the encoder's tasks that no handler has taken yet.
void CancelFrameRequests(Encoder *encoder);

std::unique_ptr<TFrameInputAdapter> CreateFrameInputAdapter();
std::unique_ptr<TFrameOutputAdapter> CreateFrameOutputAdapter();
