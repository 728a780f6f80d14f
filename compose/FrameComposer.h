#pragma once

#include "compose/FrameOverlays.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <vector>

class TEffectClipFrames;
class TOverlayFrames;
class TReadAheadWorker;

// What a slideshow run draws on its frames, taken from the main window when
// the run starts (its settings are locked while it runs).
struct TSlideshowFrameSettings {
    QSize frameSize;       // OutputWidth × OutputHeight
    int64_t frameTime = 0; // microseconds per frame
    QStringList pictures;  // the picture list, in slideshow order
    // With effect clips: the clip file of each picture; empty without.
    QStringList clips;
    // Frames at each clip's end that hold the whole picture.
    int clipHeldFrames = 0;

    bool useMask = false;
    QString maskPath;
    QImage mask;           // the mask as loaded when the run started
    int maskFrameCount = 0;

    QString watermarkPath; // trimmed; empty: no picture watermark
    int watermarkFrameCount = 0;
    int watermarkScalePercent = 100;
    OverlayPlace watermarkPlace;

    QString text;          // the text watermark; nothing when it trims to empty
    OverlayFont textFont;
    OverlayPlace textPlace;

    // The shooting time of a picture file; not set: no shooting time.
    std::function<QString(const QString &picture)> shootingTime;
    OverlayFont timeFont;
    OverlayPlace timePlace;

    QStringList lyricLines;
    OverlayFont lyricFont;
    OverlayPlace lyricPlace;

    // Slots read ahead (PrepareSlot) are read on a worker thread of the
    // composer's; off: at once, in the calling thread.
    bool readAheadOnWorker = true;
};

// Composes the frames of one slideshow run: the slot's picture fitted to the
// frame, then the mask, the picture watermark, the text watermark, the
// shooting time and the lyric line. What stays the same for a whole slot
// (the fitted picture, its shooting time) is read once per slot; the mask,
// watermark and text bitmaps once per run. An animated mask or watermark
// steps one frame per output frame (TOverlayFrames).
// Everything runs in the GUI thread but the reading ahead of a later slot's
// picture or clip, which overlaps the encoder's work on the frames before it.
class TFrameComposer {
public:
    explicit TFrameComposer(TSlideshowFrameSettings settings);
    ~TFrameComposer();

    // Loads picture `pictureIndex` (0-based) for the slot that begins, or
    // takes it from PrepareSlot. With effect clips the picture's clip is read
    // once here and the frames it may show are kept for the slot (held frames
    // before its last are shown from the picture and not decoded); the
    // picture itself is read too when some of the clip's frames hold the
    // whole picture. A clip
    // that cannot be read raises the reader's error with the clip's and the
    // picture's paths.
    void BeginSlot(int pictureIndex);
    // With effect clips: the slot's clip frame `index` (from 0) becomes the
    // picture of the next frames. A frame that holds the whole picture shows
    // the picture as it is fitted without effects (a clip frame has only 256
    // colours); the moving frames are the clip's, fitted to the frame.
    // Raises "gif文件中图片序号..." for a frame the clip lacks.
    void ShowClipFrame(int index);
    // Starts reading a later slot's picture (or clip) ahead, on the worker,
    // while the encoder is busy with the frames before it; BeginSlot waits for
    // it. A picture that cannot be read raises its error in BeginSlot. Slots
    // are asked for in the order they begin, at most ReadAheadSlots at a time.
    void PrepareSlot(int pictureIndex);
    static constexpr int ReadAheadSlots = 2;
    int PictureCount() const { return int(settings_.pictures.size()); }
    // The shooting time of the slot's picture (empty when there is none).
    const QString &ShootingTime() const { return shootingTime_; }

    // Draws output frame `frameNumber` (counted from 1) into `target`. A target
    // of the frame size in 24-bit is drawn on in place; any other is replaced.
    void ComposeFrame(QImage &target, int frameNumber);
    // The slot's last frame is drawn: its picture (and clip) are let go, so
    // they are not held while the next slots are read.
    void EndSlot();

    // The lyric lookup time of a frame: one frame time after its own time
    // stamp, in milliseconds rounded to the nearest (a half to even).
    static qint32 LyricTimeMs(int frameNumber, int64_t frameTime);

private:
    void addMask(QList<OverlayLayer> &layers);
    void addWatermark(QList<OverlayLayer> &layers);
    void addText(QList<OverlayLayer> &layers);
    void addLyric(QList<OverlayLayer> &layers, int frameNumber);
    bool usesClips() const { return !settings_.clips.isEmpty(); }
    // What a slot shows: its picture fitted to the frame and, with effects,
    // its clip (the picture then only when a frame of the clip holds it).
    struct SlotContent {
        std::unique_ptr<TEffectClipFrames> clip;
        std::vector<bool> wholePicture; // per clip frame
        QImage picture;
        QString picturePath;
    };
    // What reading a slot needs, taken by value so the worker shares nothing.
    struct SlotFiles {
        QString picture;
        bool withClip = false; // with effects
        QString clip;
        QSize frameSize;
        int clipHeldFrames = 0;
    };
    SlotFiles slotFiles(int pictureIndex) const;
    static SlotContent readSlot(const SlotFiles &files);
    static SlotContent readClipSlot(const SlotFiles &files);
    static void loadPicture(const QString &path, QSize frameSize, QImage &bitmap);
    void takeSlot(SlotContent slot);

    TSlideshowFrameSettings settings_;
    QImage FrameBitmap; // the slot's picture, fitted
    QImage MaskBitmap;
    QImage WatermarkBitmap;
    QImage TextBitmap;
    QImage LyricBitmap;
    QString lyricText_; // the line LyricBitmap shows
    QString shootingTime_;
    SlotContent clipSlot_;
    // The slots read ahead, in the order they begin.
    struct PreparedSlot {
        int index = -1;
        std::future<SlotContent> content;
        QString shootingTime;
    };
    std::deque<PreparedSlot> prepared_;
    // The frames of an animated mask and watermark.
    std::unique_ptr<TOverlayFrames> maskFrames_;
    std::unique_ptr<TOverlayFrames> watermarkFrames_;
    // Made on the first read ahead; goes first, letting its read finish.
    std::unique_ptr<TReadAheadWorker> worker_;
};
