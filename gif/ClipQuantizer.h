#pragma once

#include <QImage>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// A palette entry as the clip writer's quantizer hands it back.
struct TBgrTriple {
    uint8_t b = 0, g = 0, r = 0;
    friend bool operator==(const TBgrTriple &, const TBgrTriple &) = default;
};

// Process-wide quantizer settings: method -1 chooses by the colour count,
// 0 forces NeuQuant, 1 the variance box split; quality -1 takes the NeuQuant
// sampling factor from the pixel count, 0..100 sets it.
inline std::atomic<int> QuantizerMethodSetting{-1};
inline std::atomic<int> NeuQuantQualitySetting{-1};

// Gives one clip frame a palette of at most `colorCount` colours and maps its
// colours to palette indices. The way depends on the frame: a grey ramp for
// grey 24-bit frames, the frame's own palette for palette frames, the frame's
// own colours when it has no more than colorCount of them, else NeuQuant (128
// colours and more) or the variance box split (fewer).
// The frame is Format_BGR888 (24-bit) or Format_Indexed8 (palette); frames of
// any other format count as grey.
class TImgQuantizer {
public:
    enum class Way { GreyRamp, FramePalette, ExactColors, NeuQuant, BoxSplit };

    // Fills the first palette entries (all colorCount of them for the ramp,
    // a palette frame and NeuQuant; as many as there are colours or boxes
    // otherwise); the others keep what `palette` held. colorCount is 1..256.
    TImgQuantizer(const QImage &frame, TBgrTriple *palette, int colorCount);
    ~TImgQuantizer();
    TImgQuantizer(const TImgQuantizer &) = delete;
    TImgQuantizer &operator=(const TImgQuantizer &) = delete;

    Way way() const { return way_; }

    // Palette index of a colour; -1 when the frame's own colours are the
    // palette and this one is not among them.
    int IndexOf(TBgrTriple colour) const;

    // Low bytes of IndexOf for `count` pixels of a 24-bit row.
    void MapRow(const uint8_t *bgr, int count, uint8_t *indices) const;

private:
    class NeuQuant;
    class BoxSplit;
    class ExactColors;

    Way way_;
    int colorCount_;
    std::vector<TBgrTriple> framePalette_; // of a palette frame
    std::unique_ptr<ExactColors> exact_;
    std::unique_ptr<NeuQuant> neuQuant_;
    std::unique_ptr<BoxSplit> boxSplit_;
};

// NeuQuant's sampling factor: with quality -1, 1 below 2000 pixels, else
// (pixels - 2000) * 13 / 148000 + 2 rounded half to even and kept in 1..30;
// with a quality q of 0..100, the whole part of (100 - q) / 100 * 29, plus 1.
int NeuQuantSampleFactor(qint64 pixels, int quality);

// NeuQuant's sampling step in pixels for a frame of `pixels` pixels: 499,
// else (when the byte count 3 * pixels is a multiple of it) 491, 487 or 503,
// so the samples spread over the frame.
int NeuQuantStep(qint64 pixels);
