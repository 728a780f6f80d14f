#pragma once

// Runs one conversion task on the calling (conversion) thread.

#include "platform/transcoder/MediaSource.h"
#include "platform/transcoder/OptionText.h"
#include "platform/transcoder/OutputWriter.h"
#include "platform/transcoder/Transcoder.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

struct TaskInput {
    QString fileName;
    InputOptionSet options;
    qint64 frameInputId = 0; // set for "-f frameinput" inputs
};

struct TaskOutput {
    QString fileName;
    OutputOptionSet options;
    bool join = false;
    qint64 frameOutputId = 0; // set for "-f rawrgb" outputs
};

struct TaskSpec {
    int index = 0;
    std::vector<TaskInput> inputs;
    TaskOutput output;
    bool hasOutput = false;
};

struct TaskEnvironment {
    const std::atomic<bool> &stop;
    std::function<void(const TProgressInfo &)> progress;
    // Opens a "-f frameinput" input; unset when the frame input is not available.
    std::function<std::unique_ptr<MediaSource>(const TaskInput &)> openFrameInput;
    // Makes the frame sink of a "-f rawrgb" output.
    std::function<OutputWriter::FrameSink(const TaskOutput &)> openFrameOutput;
};

// Returns true when every input was read to its end, false when stopped.
// Raises QxError on failure, after removing the unfinished output file.
bool RunTask(const TaskSpec &plan, TaskEnvironment &environment);
