// The library's exported entry.

#include "platform/transcoder/Encoder.h"
#include "platform/transcoder/FFCommon.h"
#include "platform/transcoder/FrameAdapters.h"
#include "platform/transcoder/Transcoder.h"

namespace {

// Each factory returns a new object that the caller owns. The two Register methods only pass the
// call on to the frame formats' registration functions.
class Library final : public TTranscoderLibrary {
public:
    std::unique_ptr<TFFEncoder> CreateEncoder() override { return std::make_unique<Encoder>(); }
    std::unique_ptr<TFrameInputAdapter> CreateFrameInputAdapter() override { return ::CreateFrameInputAdapter(); }
    std::unique_ptr<TFrameOutputAdapter> CreateFrameOutputAdapter() override { return ::CreateFrameOutputAdapter(); }
    void RegisterFrameInputFormat() override { RegisterFrameInput(); }
    void RegisterFrameOutputFormat() override { RegisterFrameOutput(); }
};

} // namespace

extern "C" __attribute__((visibility("default"))) TTranscoderLibrary *QxTranscoderLibrary()
{
    // A function-local static: every call returns the address of the same object, built on the
    // first call. InstallFFmpegLog still runs on each call.
    static Library library;
    InstallFFmpegLog();
    return &library;
}
