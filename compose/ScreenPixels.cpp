/*
 * Keeps a 24-bit screen as a grid of tiles, each either a bare colour or a BGR888 picture; dense
 * mode has one tile covering the whole screen. forTiles splits a rectangle into per-tile parts,
 * and materialize gives a plain tile pixels just before a write needs them. Fill, Draw and Paste
 * write through materialize, while Copy reads plain tiles as colour fills. Only Fill and Reset
 * turn sparse tiles back into plain colour.
 */
#include "compose/ScreenPixels.h"

#include "platform/Error.h"

#include <algorithm>
#include <cstring>

namespace {

// Raises instead of answering a null image, so callers write into the result without checking.
QImage NewPixels(QSize size)
{
    QImage image(size, QImage::Format_BGR888);
    if (image.isNull())
        throw QxError(QStringLiteral("内存不足，无法建立%1x%2的图像").arg(size.width()).arg(size.height()));
    return image;
}

// Bytes go B, G, R, the memory order of Format_BGR888; a grey colour, whose three bytes are equal,
// takes one memset.
void FillRow(uint8_t *row, int count, QRgb color)
{
    const uint8_t b = uint8_t(qBlue(color)), g = uint8_t(qGreen(color)), r = uint8_t(qRed(color));
    if (b == g && g == r) {
        std::memset(row, b, size_t(count) * 3);
        return;
    }
    for (int i = 0; i < count; ++i, row += 3) {
        row[0] = b;
        row[1] = g;
        row[2] = r;
    }
}

void FillPart(QImage &image, const QRect &part, QRgb color)
{
    for (int y = part.top(); y <= part.bottom(); ++y)
        FillRow(image.scanLine(y) + qsizetype(part.left()) * 3, part.width(), color);
}

// Compares each scan line with one row built in colour; only width * 3 bytes are compared, so
// scan-line padding never counts.
bool AllOf(const QImage &image, QRgb color)
{
    std::vector<uint8_t> row(size_t(image.width()) * 3);
    FillRow(row.data(), image.width(), color);
    for (int y = 0; y < image.height(); ++y)
        if (std::memcmp(image.constScanLine(y), row.data(), row.size()) != 0)
            return false;
    return true;
}

} // namespace

// Dense tiles are at least 1x1, so the divisions below never divide by zero. Counts round up: a
// 130x64 sparse screen has 3x1 tiles, and tileRect cuts the last one to 2 pixels wide.
TScreenPixels::TScreenPixels(QSize size, bool dense, QRgb colour)
    : size_(size), dense_(dense), tileWidth_(dense ? std::max(size.width(), 1) : TileSide),
      tileHeight_(dense ? std::max(size.height(), 1) : TileSide),
      columns_((size.width() + tileWidth_ - 1) / tileWidth_), rows_((size.height() + tileHeight_ - 1) / tileHeight_)
{
    tiles_.resize(size_t(columns_) * size_t(rows_));
    Reset(colour);
}

QRect TScreenPixels::tileRect(int column, int row) const
{
    const QRect whole(column * tileWidth_, row * tileHeight_, tileWidth_, tileHeight_);
    return whole & Rect();
}

// rect supplies only the size; it must be the tile's own tileRect so that row offsets into the
// picture match.
QImage &TScreenPixels::materialize(Tile &tile, const QRect &rect)
{
    if (tile.pixels.isNull()) {
        tile.pixels = NewPixels(rect.size());
        FillPart(tile.pixels, QRect(QPoint(0, 0), rect.size()), tile.color);
    }
    return tile.pixels;
}

// Tiles come from dividing the clipped rectangle's first and last pixel by the tile size: x
// 60..130 on 64-wide tiles visits columns 0 to 2.
template <class Visit>
void TScreenPixels::forTiles(const QRect &rect, Visit &&visit) const
{
    const QRect cut = rect & Rect();
    if (cut.isEmpty())
        return;
    for (int row = cut.top() / tileHeight_; row <= cut.bottom() / tileHeight_; ++row)
        for (int column = cut.left() / tileWidth_; column <= cut.right() / tileWidth_; ++column)
            visit(column, row, cut & tileRect(column, row));
}

void TScreenPixels::Reset(QRgb colour)
{
    for (int row = 0; row < rows_; ++row)
        for (int column = 0; column < columns_; ++column) {
            Tile &tile = tileAt(column, row);
            tile.color = colour;
            // A dense screen repaints its one picture; a sparse one drops every picture and keeps
            // only the colour.
            if (dense_)
                FillPart(materialize(tile, tileRect(column, row)), QRect(QPoint(0, 0), tile.pixels.size()), colour);
            else
                tile.pixels = QImage();
        }
}

void TScreenPixels::Fill(const QRect &rect, QRgb colour)
{
    forTiles(rect, [&](int column, int row, const QRect &part) {
        Tile &tile = tileAt(column, row);
        const QRect whole = tileRect(column, row);
        if (!dense_ && part == whole) {
            tile.pixels = QImage();
            tile.color = colour;
            return;
        }
        // A plain tile already in this colour stays as it is.
        if (tile.pixels.isNull() && tile.color == colour)
            return;
        FillPart(materialize(tile, whole), part.translated(-whole.topLeft()), colour);
        // A frame taken back off a plain screen leaves its tiles plain.
        if (!dense_ && AllOf(tile.pixels, colour)) {
            tile.pixels = QImage();
            tile.color = colour;
        }
    });
}

// Each tile's part is scanned first for the box of non-key indices, and only that box is written;
// written gathers these boxes in screen coordinates.
QRect TScreenPixels::Draw(QPoint at, const uint8_t *indices, int width, int height, qsizetype stride,
                          const TIndexColors &colors, int key)
{
    QRect written;
    forTiles(QRect(at, QSize(width, height)), [&](int column, int row, const QRect &part) {
        const auto source = [&](int y) {
            return indices + qsizetype(y - at.y()) * stride + (part.left() - at.x());
        };
        // Whether anything shows here at all: a tile that only transparent
        // pixels cover stays as it is.
        int top = -1, bottom = -1, left = part.width(), right = -1;
        for (int y = part.top(); y <= part.bottom(); ++y) {
            const uint8_t *in = source(y);
            int first = 0;
            // key is an int, so a negative key matches no byte and every pixel shows.
            while (first < part.width() && in[first] == key)
                ++first;
            if (first == part.width())
                continue;
            int last = part.width() - 1;
            // Stops at first at the latest, since that pixel is known not to be key.
            while (in[last] == key)
                --last;
            if (top < 0)
                top = y;
            bottom = y;
            left = std::min(left, first);
            right = std::max(right, last);
        }
        if (top < 0)
            return;
        Tile &tile = tileAt(column, row);
        const QRect whole = tileRect(column, row);
        // Materialized only here, so a tile covered by transparent pixels alone keeps no pixels.
        QImage &pixels = materialize(tile, whole);
        for (int y = top; y <= bottom; ++y) {
            const uint8_t *in = source(y);
            uint8_t *out = pixels.scanLine(y - whole.top()) + qsizetype(part.left() - whole.left()) * 3;
            for (int x = left; x <= right; ++x) {
                const int index = in[x];
                if (index == key)
                    continue;
                const QRgb color = colors[size_t(index)];
                uint8_t *pixel = out + qsizetype(x) * 3;
                pixel[0] = uint8_t(qBlue(color));
                pixel[1] = uint8_t(qGreen(color));
                pixel[2] = uint8_t(qRed(color));
            }
        }
        // left and right are offsets within part: a part at x 64 with left 3 and right 10 gives x
        // 67 and width 8.
        written |= QRect(part.left() + left, top, right - left + 1, bottom - top + 1);
    });
    return written;
}

QImage TScreenPixels::Copy(const QRect &rect) const
{
    QImage copy = NewPixels(rect.size());
    // Black is filled only when rect reaches off the screen; otherwise the tiles below write every
    // pixel.
    if (!(rect & Rect()).contains(rect))
        copy.fill(Qt::black);
    forTiles(rect, [&](int column, int row, const QRect &part) {
        const Tile &tile = tileAt(column, row);
        const QRect whole = tileRect(column, row);
        const QRect into = part.translated(-rect.topLeft());
        // Plain tiles are read as their colour and are never materialized.
        if (tile.pixels.isNull()) {
            FillPart(copy, into, tile.color);
            return;
        }
        for (int y = 0; y < part.height(); ++y)
            std::memcpy(copy.scanLine(into.top() + y) + qsizetype(into.left()) * 3,
                        tile.pixels.constScanLine(part.top() - whole.top() + y) +
                            qsizetype(part.left() - whole.left()) * 3,
                        size_t(part.width()) * 3);
    });
    return copy;
}

// Rows are copied as raw bytes, so pixels must be in the screen's 24-bit layout, as Copy makes
// them; every touched tile gets pixels.
void TScreenPixels::Paste(QPoint at, const QImage &pixels)
{
    forTiles(QRect(at, pixels.size()), [&](int column, int row, const QRect &part) {
        Tile &tile = tileAt(column, row);
        const QRect whole = tileRect(column, row);
        QImage &into = materialize(tile, whole);
        for (int y = 0; y < part.height(); ++y)
            std::memcpy(into.scanLine(part.top() - whole.top() + y) + qsizetype(part.left() - whole.left()) * 3,
                        pixels.constScanLine(part.top() - at.y() + y) + qsizetype(part.left() - at.x()) * 3,
                        size_t(part.width()) * 3);
    });
}

int64_t TScreenPixels::HeldBytes() const
{
    int64_t bytes = 0;
    for (const Tile &tile : tiles_)
        bytes += tile.pixels.sizeInBytes();
    return bytes;
}
