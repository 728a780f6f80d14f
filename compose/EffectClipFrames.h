#pragma once

#include <QImage>
#include <QString>

#include <memory>
#include <vector>

class TGIFPicture;
class TGIFSubImage;

// An effect clip read back whole for a slideshow: its frames with pixels (the
// reader's model counts the block after the last image as a frame of its own)
// and which of them hold the whole picture.
class TEffectClipFrames {
public:
    // Reads and decodes every frame; raises the GIF reader's error.
    explicit TEffectClipFrames(const QString &path);
    ~TEffectClipFrames();

    const QString &Path() const { return path_; }
    int FrameCount() const { return frameCount_; }

    // For each frame, whether it holds the whole picture: the `held` frames
    // at the clip's end, every frame of a clip whose frames are all one
    // (a held-frame clip) and a moving frame that came out the same as the
    // held ones. Without held frames the last frame is the moving end of a
    // transition or a ripple, and only a clip of equal frames counts.
    std::vector<bool> WholePictureFrames(int held) const;

    // Frame `index` (0 .. FrameCount - 1) as a 24-bit bitmap of the frame's
    // size, drawn into `bitmap` in place when it already is one.
    void RenderFrame(int index, QImage &bitmap);

private:
    bool sameFrames(int a, int b) const;
    bool renderIndices(TGIFSubImage &frame, QImage &bitmap) const;

    QString path_;
    std::unique_ptr<TGIFPicture> gif_;
    int frameCount_ = 0;
};

// The frame count TEffectClipFrames would give the clip at `path`, each frame
// decoded and let go in turn: whether a kept clip decodes whole and how long
// it is, without holding its pixels. Raises what reading it whole raises.
int DecodedClipFrameCount(const QString &path);
