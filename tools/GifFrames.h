#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>

#include <functional>
#include <memory>

// What the media tools need of an animated GIF, kept apart from the codec so
// the converters can be driven by any source or sink of frames.

// One frame as stored: where it lies on the logical screen and how the
// picture is treated after it was shown.
struct TGifFrameInfo {
    QRect Bounds;             // on the logical screen; may reach past it
    int Disposal = 0;         // 0, 1 keep; 2 clear to the background; 3 restore the picture before it
    int DelayCs = 0;          // hundredths of a second; 0 when none is given
    bool HasImage = true;     // false for a block that carries no picture (a trailing comment)
    bool HasLocalColors = false;
};

// A GIF read whole, its frames rendered on request.
class TGifFrameSource {
public:
    virtual ~TGifFrameSource() = default;
    virtual QSize ScreenSize() const = 0;
    virtual int FrameCount() const = 0;
    virtual TGifFrameInfo FrameInfo(int index) const = 0;
    // Milliseconds of a frame without a delay when above 0.
    virtual int SpeedPercent() const { return 100; }
    // Renders every later frame dithered onto the web palette.
    virtual void SetDitherToWebPalette(bool) {}
    // The frame's own picture at its own size, Format_ARGB32: alpha 0 where
    // the frame is transparent, 255 elsewhere.
    virtual QImage RenderFrame(int index) = 0;
};

// An animation being built: frames reduced to a palette as they arrive,
// then written as a looping GIF.
class TGifFrameSink {
public:
    virtual ~TGifFrameSink() = default;
    // Adds a frame of width × height bgr24 pixels, rows `stride` bytes apart.
    virtual void AppendFrame(const uchar *bgr, int width, int height, qsizetype stride) = 0;
    virtual int FrameCount() const = 0;
    // Gives every frame the same delay (hundredths of a second).
    virtual void SetFrameDelay(int delayCs) = 0;
    // Writes the GIF (looping for ever) to path; raises on failure.
    virtual void SaveToFile(const QString &path) = 0;
};

// Progress of a conversion: the output time reached and the whole, in
// microseconds (the whole is 0 when unknown).
using TToolProgress = std::function<void(int64_t currentUs, int64_t totalUs)>;

// How the tools read and make GIF files; tests may put other ones in place.
using TGifSourceFactory = std::function<std::unique_ptr<TGifFrameSource>(const QString &path)>;
using TGifSinkFactory = std::function<std::unique_ptr<TGifFrameSink>()>;
TGifSourceFactory &GifSourceFactory();
TGifSinkFactory &GifSinkFactory();
