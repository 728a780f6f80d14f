#pragma once

#include <QImage>
#include <QRect>
#include <QRgb>
#include <QSize>

#include <array>
#include <cstdint>
#include <vector>

// The colours of a frame's palette indices, 24-bit as 0x00RRGGBB (qRgb
// without alpha); all 256 indices have one.
using TIndexColors = std::array<QRgb, 256>;

// The pixels of a GIF's logical screen while its frames are laid on it,
// 24-bit. Sparse: the screen is cut into square tiles, and a tile that is one
// colour all over holds no pixels, so a large screen on which small frames
// move takes memory for the tiles they touched only. Dense: one picture of
// the whole screen, which can be drawn from as it is.
class TScreenPixels {
public:
    static constexpr int TileSide = 64;

    // A screen of `size` in `colour`.
    TScreenPixels(QSize size, bool dense, QRgb colour);

    QSize Size() const { return size_; }
    QRect Rect() const { return QRect(QPoint(0, 0), size_); }

    // The whole screen in one colour; a sparse screen lets every tile go.
    void Reset(QRgb colour);
    // `rect` (cut to the screen) in one colour.
    void Fill(const QRect &rect, QRgb colour);
    // Lays a frame's indices with their top-left pixel at `at`: rows of
    // `width` bytes, `stride` apart, `height` of them; pixels of index `key`
    // (none when negative) and pixels off the screen are left out. Answers
    // the bounding box of the pixels written.
    QRect Draw(QPoint at, const uint8_t *indices, int width, int height, qsizetype stride,
               const TIndexColors &colors, int key);
    // A 24-bit copy of `rect`; the part of it off the screen is black.
    QImage Copy(const QRect &rect) const;
    // Puts back pixels Copy gave for the rectangle at `at` (what lies off the
    // screen is left out).
    void Paste(QPoint at, const QImage &pixels);

    // The whole screen as one 24-bit picture (a dense screen only).
    const QImage &Image() const { return tiles_.front().pixels; }
    // Bytes of pixels the tiles hold.
    int64_t HeldBytes() const;

private:
    struct Tile {
        QImage pixels; // null: all of it is `color`
        QRgb color = 0;
    };
    QRect tileRect(int column, int row) const;
    Tile &tileAt(int column, int row) { return tiles_[size_t(row) * size_t(columns_) + size_t(column)]; }
    const Tile &tileAt(int column, int row) const
    {
        return tiles_[size_t(row) * size_t(columns_) + size_t(column)];
    }
    // The tile's pixels, made from its colour when it has none.
    QImage &materialize(Tile &tile, const QRect &rect);
    // Calls visit(column, row, part) for every tile that `rect` (cut to the
    // screen) meets, `part` being the shared rectangle.
    template <class Visit>
    void forTiles(const QRect &rect, Visit &&visit) const;

    QSize size_;
    bool dense_;
    int tileWidth_, tileHeight_;
    int columns_, rows_;
    std::vector<Tile> tiles_;
};
