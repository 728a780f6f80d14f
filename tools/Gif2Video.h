#pragma once

#include "tools/GifCanvas.h"
#include "tools/GifFrames.h"

#include "platform/EngineLoader.h"
#include "platform/transcoder/Transcoder.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

// Converts an animated GIF into a video with its own encoder, fed through a
// frame-input adapter. Never shown. One is also made at start-up: making it
// installs and loads the engine and registers the frame-input format.
class Tf_gif2video {
public:
    Tf_gif2video() = default;
    ~Tf_gif2video();
    Tf_gif2video(const Tf_gif2video &) = delete;
    Tf_gif2video &operator=(const Tf_gif2video &) = delete;

    // Installs and loads the engine libraries, registers the frame-input
    // format and makes the encoder and its adapter. Raises on failure.
    void FormCreate();
    // Converts SourceFile into TargetFile; raises with a message on failure.
    void btnStartClick();
    int FIAReadFrameCanvas(TFrameInputAdapter *sender, QImage &canvas, PInputFrameInfo info);

    QString SourceFile;
    QString TargetFile;
    int32_t FramesSent = 0;
    int64_t FrameTime = 0; // microseconds, the average frame duration
    TToolProgress Progress;

    TEngineLibraryLoader EngineHost;
    std::unique_ptr<TGifFrameSource> Gif;
    // The encoder goes first, so no task outlives the adapter it reads.
    std::unique_ptr<TFrameInputAdapter> FIA;
    std::unique_ptr<TFFEncoder> FFEncoder;

private:
    // Checks the screen against the program's and the encoder's limits and
    // sets up the task for it.
    void prepareTask(QSize screen);

    std::optional<TGifCanvas> canvas_;
    std::vector<int> shownFrames_; // indices of the frames that carry a picture
    bool failed_ = false;
    QString failure_;
};

// The largest logical screen accepted, per side.
inline constexpr int MaxGifScreenSide = 16384;

// The average frame duration of a GIF in microseconds, over the frames that
// carry a picture: each frame's delay, or SpeedPercent milliseconds when it
// has none and that is above 0, else one second.
int64_t GifAverageFrameTime(const TGifFrameSource &gif);

// Converts GifFile into VideoFile. The video is written beside its place and
// renamed over it only when whole; raises with a message on failure.
void GifToVideo(const QString &gifFile, const QString &videoFile, const TToolProgress &progress = {});
