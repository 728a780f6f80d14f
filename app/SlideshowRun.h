#pragma once

#include "common/UnfinishedFile.h"
#include "compose/FrameComposer.h"
#include "compose/SlotSequence.h"

#include <QString>

#include <cstdint>
#include <memory>

// The run state of one slideshow conversion, kept by the main window from
// the start click until the encoder's end event.
struct TSlideshowRun {
    int OutputWidth = 0;
    int OutputHeight = 0;
    int64_t FrameTime = 0; // microseconds per output frame
    int TaskIndex = -1;
    QString OutputFile;     // the user's choice, replaced only by a finished video
    TUnfinishedFile Output; // the video while it is written
    bool StopClicked = false;       // the user asked this run to stop
    bool InterruptReported = false; // "操作中断!" was shown for this run
    bool Failed = false;            // the task ended with an error
    QString FailureText;
    std::unique_ptr<TSlotSequence> Slots;
    std::unique_ptr<TFrameComposer> Composer;
};
