#pragma once

#include "tools/GifFrames.h"

#include "gif/GifPicture.h"

#include "platform/EngineLoader.h"
#include "platform/transcoder/Transcoder.h"

#include <QString>

#include <cstdint>
#include <memory>

// Memory the frames of one conversion may take (one byte a pixel once
// reduced to a palette): what one GIF picture may hold. A span that needs
// more is refused before it starts.
inline constexpr int64_t MaxGifFrameBytes = MaxGifPicturePixels;

// Converts a span of a video into a looping animated GIF with its own
// encoder, whose frame-output adapter hands over raw bgr24 frames. Never shown.
class Tf_video2gif {
public:
    Tf_video2gif() = default;
    ~Tf_video2gif();
    Tf_video2gif(const Tf_video2gif &) = delete;
    Tf_video2gif &operator=(const Tf_video2gif &) = delete;

    // Installs and loads the engine libraries, registers the frame-output
    // formats and makes the encoder, its adapter and the animation. Raises on failure.
    void FormCreate();
    // Converts SourceFile into TargetFile; raises with a message on failure.
    // A stop (StopRequested) ends the encoding early; the frames received so
    // far are still written.
    void btnStartClick();
    void FOAWriteFrame(TFrameOutputAdapter *sender, POutputFrameInfo info);

    QString SourceFile;
    QString TargetFile;
    double FramesPerSecond = 0; // 0: the video's own rate
    int64_t StartSeconds = 0;
    int64_t EndSeconds = 0;     // 0: to the end
    TToolProgress Progress;

    TEngineLibraryLoader EngineHost;
    std::unique_ptr<TGifFrameSink> Gif;
    // The encoder goes first, so no task outlives the adapter it writes to.
    std::unique_ptr<TFrameOutputAdapter> FOA;
    std::unique_ptr<TFFEncoder> FFEncoder;

private:
    int64_t storedBytes_ = 0;
    bool overflow_ = false;
    bool badFrame_ = false;
};

// The frame delay in hundredths of a second: the span shared out over the
// frames (nearest, a half to the even neighbour).
int GifFrameDelay(int64_t spanSeconds, int frameCount);

// Refuses (raises) a span whose frames of width × height would need more
// than MaxGifFrameBytes.
void CheckGifMemory(double framesPerSecond, int64_t spanSeconds, int width, int height);

// Converts the span [StartSeconds, EndSeconds) of VideoFile into GifFile at
// FramesPerSecond (0: the video's own rate; negative counts as 0). True when
// the GIF was written and no stop was asked; raises with a message on failure.
// The GIF is written beside its place and renamed over it once whole.
bool VideoToGif(const QString &videoFile, const QString &gifFile, double framesPerSecond, int64_t startSeconds,
                int64_t endSeconds, const TToolProgress &progress = {});
