#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class TGIFPicture;
class TGIFSubImage;

// Where the blocks of a GIF file lie: the header with its colours, and for
// each image its extensions, descriptor, colours and pixel data.
struct TGifBlockLayout {
    struct Frame {
        int64_t begin = 0;
        int64_t image = 0;     // the image descriptor
        int64_t pixelData = 0; // the LZW code size byte
        int64_t end = 0;       // past the data's terminator
    };
    int64_t headerEnd = 0;
    std::vector<Frame> frames;
};

// The layout of GIF bytes laid out plainly: the signature first, only known
// extensions, images of a size and whose data end with their terminator,
// nothing but extensions between the last image and the trailer, and the
// trailer last. Nothing otherwise, also for bytes the reader would read.
std::optional<TGifBlockLayout> PlainGifLayout(const QByteArray &bytes);

// An effect clip read back for a slideshow: its frames with pixels (the
// reader's model counts the block after the last image as a frame of its own)
// and which of them hold the whole picture. Frames are read cut to the clip's
// logical screen, as everywhere a GIF is shown: what is decoded follows what
// can be seen, whatever a file under a clip's name declares.
class TEffectClipFrames {
public:
    // Reads the clip whose last `held` frames hold the whole picture; raises
    // the GIF reader's error. Held frames before the last are not decoded:
    // they are never shown, and a kept clip was decoded whole before the run
    // (DecodedClipFrameCount). The last one is, to find moving frames that
    // came out whole.
    explicit TEffectClipFrames(const QString &path, int held = 0);
    ~TEffectClipFrames();

    const QString &Path() const { return path_; }
    int FrameCount() const { return frameCount_; }

    // For each frame, whether it holds the whole picture: the held frames
    // at the clip's end, every frame of a clip whose frames are all one
    // (a held-frame clip) and a moving frame that came out the same as the
    // held ones. Without held frames the last frame is the moving end of a
    // transition or a ripple, and only a clip of equal frames counts.
    std::vector<bool> WholePictureFrames() const;

    // Frame `index` (0 .. FrameCount - 1) as a 24-bit bitmap of the frame's
    // size, drawn into `bitmap` in place when it already is one. A held
    // frame left undecoded has the whole clip decoded first.
    void RenderFrame(int index, QImage &bitmap);

private:
    bool loadShownFrames();
    void loadWhole();
    TGIFSubImage *decodedFrame(int index) const;
    bool sameFrames(int a, int b) const;
    bool renderIndices(TGIFSubImage &frame, QImage &bitmap) const;

    QString path_;
    int held_ = 0;
    QByteArray bytes_; // the file, while some of its frames are left undecoded
    std::unique_ptr<TGIFPicture> gif_;
    int frameCount_ = 0;
    // The frame of gif_ that holds each clip frame; -1: not decoded. Empty
    // when gif_ holds every frame.
    std::vector<int> decodedIndex_;
};

// The frame count TEffectClipFrames would give the clip at `path`, each frame
// decoded (cut to the screen) and let go in turn (a frame written byte for byte like an earlier
// one, once): whether a kept clip decodes whole and how long it is, without
// holding its pixels. Raises what reading it whole raises.
int DecodedClipFrameCount(const QString &path);
