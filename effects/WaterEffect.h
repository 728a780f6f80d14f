#pragma once

#include <QImage>

#include <cstdint>
#include <vector>

// Ripples on a water surface laid over a picture. Drops raise discs of an
// integer height field; every step spreads and damps the waves with a
// two-buffer scheme, and every frame draws the picture displaced and shaded
// by the slope of the surface. One cell per pixel, rows from the top.
class TWaterEffect {
public:
    TWaterEffect() = default;

    int Width() const { return width_; }
    int Height() const { return height_; }

    // (Re)allocates the field and zeroes it; a width or height of 0 or less
    // gives an empty field.
    void SetBufferSize(int width, int height);
    // Damping in percent; values outside 1..99 are ignored.
    int Attenuation() const { return attenuation_; }
    void SetAttenuation(int percent);
    void ZeroWaterBuffers();

    // Adds `height` to every cell within `radius` of (x, y), clipped to the
    // field. A centre out of range is drawn from the process generator so
    // that the disc lies inside the field (the middle when it cannot).
    void AddDrop(int x, int y, int radius, int height);
    // One propagation step; the written buffer becomes the current one.
    void AdvanceWaves();
    // Draws `source` into `target` displaced and shaded by the current field.
    // Both become 24-bit; `target` takes `source`'s size.
    void RefractImage(QImage &source, QImage &target);
    // AdvanceWaves and RefractImage; nothing for an empty field.
    void RenderWaterFrame(QImage &source, QImage &target);

    // The current height of cell (x, y).
    int32_t HeightAt(int x, int y) const { return current_[size_t(y) * size_t(width_) + size_t(x)]; }

private:
    int width_ = 0;
    int height_ = 0;
    uint8_t attenuation_ = 20;
    std::vector<int32_t> current_;
    std::vector<int32_t> previous_;
    // Neighbour columns and rows, the border cells counting themselves.
    std::vector<int> left_, right_, up_, down_;
};
