#include "platform/transcoder/FrameAdapters.h"

void RegisterFrameInput() {}
void RegisterFrameOutput() {}
bool FrameInputFormatRegistered() { return false; }
bool FrameOutputFormatRegistered() { return false; }
qint64 ResolveFrameInputId(const QString &, const InputOptionSet &) { return 0; }
qint64 ResolveFrameOutputId(const QString &) { return 0; }
std::unique_ptr<MediaSource> OpenFrameInput(Encoder *, const TaskInput &) { return {}; }
OutputWriter::FrameSink OpenFrameOutput(Encoder *, const TaskOutput &) { return {}; }
void CancelFrameRequests(Encoder *) {}
std::unique_ptr<TFrameInputAdapter> CreateFrameInputAdapter() { return {}; }
std::unique_ptr<TFrameOutputAdapter> CreateFrameOutputAdapter() { return {}; }
