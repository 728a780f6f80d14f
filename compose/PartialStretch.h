#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include <vector>

// Parts of what StretchBitmap makes of a picture, each pixel computed exactly
// as the stretch of the whole picture computes it: when only a rectangle of
// the picture changed, only the stretched pixels that read it are made again.
//
// The whole stretch takes one of three roads, chosen by the sizes alone:
// - the same size: the picture as it is;
// - a side shrinks to less than half: every drawn pixel is the average of the
//   source pixels under it, weighted by how much of each it covers, in fixed
//   point (a side that does not shrink is interpolated between two pixels);
// - otherwise: the painter draws the picture scaled, filtering bilinearly, with
//   smoothed edges over black, running along each row in steps of a fixed
//   increment; a drawn row depends on the whole width, so parts are whole rows.
class TPartialStretch {
public:
    enum class Road { Same, Averaged, Bilinear };

    TPartialStretch(QSize source, QSize drawn);

    Road road() const { return road_; }
    QSize SourceSize() const { return source_; }
    QSize DrawnSize() const { return drawn_; }

    // The drawn pixels that read a source pixel of `changed` (whole rows on
    // the bilinear road).
    QRect DrawnRect(const QRect &changed) const;
    // The averaged road: the source pixels that the drawn pixels of `drawn`
    // read (it may reach one pixel past the source, with no weight).
    QRect SourceRect(const QRect &drawn) const;
    // The averaged road: computes the drawn pixels of `drawnRect` into
    // `target` (24-bit, of the drawn size) from `window`, the source pixels of
    // SourceRect(drawnRect), 24-bit.
    void AverageInto(QImage &target, const QRect &drawnRect, const QImage &window) const;
    // The bilinear road: draws rows `top` to `bottom` of the stretch of
    // `source` (24-bit, of the source size) into `target` (24-bit, of the
    // drawn size).
    void DrawRowsInto(QImage &target, int top, int bottom, const QImage &source) const;

private:
    // One side of the averaged road.
    struct Axis {
        bool up = false;         // not shrinking: interpolated
        std::vector<int> start;  // first source pixel read
        std::vector<int> weight; // shrinking: first weight | step << 16; else the fraction (0..255) of start + 1
        std::vector<int> last;   // last source pixel read
    };
    static Axis averagedAxis(int source, int drawn);
    // The drawn indices [first, last] of a side whose reads meet [low, high].
    static std::pair<int, int> drawnSpan(const Axis &axis, int low, int high);

    QSize source_;
    QSize drawn_;
    Road road_;
    Axis x_, y_;
};
