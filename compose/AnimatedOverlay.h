#pragma once

#include <QImage>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class PictureReader;

// The frames of an animated mask or picture watermark, one per output frame,
// in order and round again after the last. They are read through the
// GDI+-style reader, each turned into the frame that is drawn (scaled,
// stretched) once, and kept, so a frame costs the same however far the run
// has gone. When keeping them all would take more than `keptBytesLimit`, the
// reader alone is kept: each frame is then read on from the one before, and
// the file again from its start after the last frame.
class TAnimatedOverlay {
public:
    // Enough for hundreds of frame-sized frames.
    static constexpr int64_t KeptBytesLimit = int64_t(256) << 20;

    // `frameCount` frames of `path` (above 1); `prepare` makes a frame as
    // read into the frame drawn.
    TAnimatedOverlay(QString path, int frameCount, std::function<void(QImage &)> prepare,
                     int64_t keptBytesLimit = KeptBytesLimit);
    ~TAnimatedOverlay();
    TAnimatedOverlay(const TAnimatedOverlay &) = delete;
    TAnimatedOverlay &operator=(const TAnimatedOverlay &) = delete;

    // The next frame: 0, 1, …, frameCount − 1, 0, … Raises the reader's
    // errors, and LoadPictureFrameGdip's for a frame the reader lacks.
    const QImage &Next();
    // The next frame is `index` (before any is read): the frames from there
    // on are read as they come, none kept.
    void StartAt(int index);
    // How many frames were read from the file so far.
    int FramesRead() const { return framesRead_; }

private:
    QImage read(int index);

    QString path_;
    int frameCount_;
    std::function<void(QImage &)> prepare_;
    int64_t keptBytesLimit_;
    std::unique_ptr<PictureReader> reader_;
    QList<QImage> kept_;   // frames 0, 1, … while they all may be kept
    bool keeping_ = true;
    int64_t keptBytes_ = 0;
    QImage current_;       // the frame read last when none are kept
    int next_ = 0;
    int framesRead_ = 0;
};
