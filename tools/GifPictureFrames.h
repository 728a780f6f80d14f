#pragma once

#include "tools/GifFrames.h"

#include "gif/GifPicture.h"

#include <memory>

// The GIF codec's picture as the tools' frame source and sink.

// Reads a GIF file whole, its frames cut to the logical screen (nothing
// beyond it is ever shown); frames are rendered through their colour tables.
class TGifPictureSource final : public TGifFrameSource {
public:
    // Raises the reader's message when the file cannot be read.
    explicit TGifPictureSource(const QString &path);
    QSize ScreenSize() const override;
    int FrameCount() const override;
    TGifFrameInfo FrameInfo(int index) const override;
    int SpeedPercent() const override { return gif_.SpeedPercent; }
    void SetDitherToWebPalette(bool on) override;
    QImage RenderFrame(int index) override;

    TGIFPicture &Picture() { return gif_; }

private:
    TGIFPicture gif_;
};

// Builds a looping animation; every frame is reduced to a palette of its own
// as it arrives (the picture's reduction settings), so a frame keeps one byte
// a pixel.
class TGifPictureSink final : public TGifFrameSink {
public:
    TGifPictureSink();
    void AppendFrame(const uchar *bgr, int width, int height, qsizetype stride) override;
    int FrameCount() const override;
    void SetFrameDelay(int delayCs) override;
    void SaveToFile(const QString &path) override;

    TGIFPicture &Picture() { return gif_; }

private:
    TGIFPicture gif_;
};
