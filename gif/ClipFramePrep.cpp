/*
 * Turns any QImage into palette indices and a palette for one GIF frame. Normalise reduces the
 * input to a 1-bit, 8-bit palette or 24-bit BGR image plus an optional alpha plane.
 * PrepareClipFrame then takes a black-and-white route or a quantizer route, reserving the entry
 * just past the quantized colours for transparent pixels. It also maps the background and
 * transparent colours into the chosen palette. The cancel flag is polled after the quantizer is
 * built and after every row.
 */
#include "gif/ClipFramePrep.h"

#include "common/MessagePump.h"
#include "gif/ClipQuantizer.h"
#include "gif/GifException.h"
#include "gif/MonoBits.h"
#include "platform/Error.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A frame in one of the three forms the writer works on.
struct SourceFrame {
    QImage image;               // Format_Mono, Format_Indexed8 or Format_BGR888
    std::vector<uint8_t> alpha; // per pixel, only when some value is below 255
};

SourceFrame Normalise(const QImage &frame)
{
    SourceFrame source;
    switch (frame.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        // 1-bit frames are written as black 0 and white 1. Others, such as
        // Qt's own conversions (white 0, black 1), are read through their table.
        if (frame.colorTable() == QList<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255)}) {
            // Format_MonoLSB with the same table is repacked, so later code sees only Format_Mono.
            source.image = frame.format() == QImage::Format_Mono ? frame : frame.convertToFormat(QImage::Format_Mono);
            return source;
        }
        break;
    case QImage::Format_Indexed8:
        // A palette frame with an alpha channel falls through and is split into colours and alpha
        // below.
        if (!frame.hasAlphaChannel()) {
            source.image = frame;
            return source;
        }
        break;
    case QImage::Format_BGR888:
        source.image = frame;
        return source;
    default:
        break;
    }
    if (!frame.hasAlphaChannel()) {
        source.image = frame.convertToFormat(QImage::Format_BGR888);
        return source;
    }
    // One pass splits colours and alpha. Any alpha below 255 makes the pixel
    // transparent, unlike TGIFSubImage::Assign's threshold at one half.
    const QImage argb = frame.convertToFormat(QImage::Format_ARGB32);
    const int width = argb.width(), height = argb.height();
    QImage colours(width, height, QImage::Format_BGR888);
    std::vector<uint8_t> alpha(size_t(width) * height);
    bool opaque = true;
    for (int y = 0; y < height; ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        uint8_t *out = colours.scanLine(y);
        uint8_t *a = alpha.data() + size_t(y) * width;
        for (int x = 0; x < width; ++x, out += 3) {
            out[0] = uint8_t(qBlue(in[x]));
            out[1] = uint8_t(qGreen(in[x]));
            out[2] = uint8_t(qRed(in[x]));
            a[x] = uint8_t(qAlpha(in[x]));
            opaque = opaque && a[x] == 255;
        }
    }
    source.image = colours;
    // A fully opaque frame keeps no alpha plane, so it gets no reserved entry.
    if (!opaque)
        source.alpha = std::move(alpha);
    return source;
}

// A weighted, rounded channel sum: pure green gives 0.71 * 255 = 181.05, so 181.
int Luminance(QRgb c) { return int(std::nearbyint(0.21 * qRed(c) + 0.71 * qGreen(c) + 0.08 * qBlue(c))); }

// A black and white frame: bit 1 for the pixels that `isWhite` picks.
template <typename IsWhite>
QImage MonoFrame(const QImage &rgb, IsWhite isWhite)
{
    QImage mono = BlankMonoImage(rgb.width(), rgb.height());
    for (int y = 0; y < rgb.height(); ++y) {
        const uint8_t *in = rgb.constScanLine(y);
        uint8_t *out = mono.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x, in += 3)
            if (isWhite(qRgb(in[2], in[1], in[0])))
                SetMonoBit(out, x);
    }
    return mono;
}

// The frame as black and white when it holds exactly two colours.
std::optional<QImage> TwoColourFrame(const QImage &rgb)
{
    QRgb colours[2];
    int count = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const uint8_t *p = rgb.constScanLine(y);
        for (int x = 0; x < rgb.width(); ++x, p += 3) {
            const QRgb c = qRgb(p[2], p[1], p[0]);
            // Distinct colours are collected in order of first appearance, and the search gives up
            // at a third; a one-colour frame also yields nothing.
            if ((count > 0 && c == colours[0]) || (count > 1 && c == colours[1]))
                continue;
            if (count == 2)
                return std::nullopt;
            colours[count++] = c;
        }
    }
    if (count != 2)
        return std::nullopt;
    // On equal luminance colours[0], the first one met, becomes black (bit 0) and the other white.
    const QRgb dark = Luminance(colours[1]) < Luminance(colours[0]) ? colours[1] : colours[0];
    return MonoFrame(rgb, [dark](QRgb c) { return c != dark; });
}

QImage ThresholdFrame(const QImage &rgb)
{
    // Grey 128, 128, 128 has luminance 128 and becomes white; 127 becomes black.
    return MonoFrame(rgb, [](QRgb c) { return Luminance(c) >= 128; });
}

// Index of the entry nearest to `colour` among the first `count` entries
// (smallest sum of channel differences; the first of equals).
uint8_t NearestEntry(const std::array<uint8_t, 768> &palette, int count, QRgb colour)
{
    // With the black-white palette, colour (100, 100, 100) is 300 from entry 0 and 465 from entry
    // 1, so 0 wins.
    int best = 0, bestDistance = INT32_MAX;
    for (int i = 0; i < count; ++i) {
        const int distance = std::abs(palette[i * 3] - qRed(colour)) + std::abs(palette[i * 3 + 1] - qGreen(colour))
            + std::abs(palette[i * 3 + 2] - qBlue(colour));
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return uint8_t(best);
}

TBgrTriple Bgr(QRgb c) { return TBgrTriple{uint8_t(qBlue(c)), uint8_t(qGreen(c)), uint8_t(qRed(c))}; }

} // namespace

std::optional<TClipFrame> PrepareClipFrame(const QImage &frame, TIOParamsVals &params, bool firstFrame,
                                           const std::atomic<bool> &cancel, bool pumpRows)
{
    if (frame.isNull() || frame.width() <= 0 || frame.height() <= 0)
        throw QxError(GifMsg::ClipFrameEmpty);
    // 65535 is the largest width or height a GIF's 16-bit fields can hold.
    if (frame.width() > 65535 || frame.height() > 65535)
        throw QxError(QString(GifMsg::ClipFrameTooLarge)
                          .arg(frame.width())
                          .arg(frame.height()));

    SourceFrame source = Normalise(frame);
    TClipFrame out;
    out.width = frame.width();
    out.height = frame.height();
    out.bits = std::clamp(params.BitsPerSample, 1, 8);

    // A two-colour frame becomes black and white, any other first frame is thresholded, and later
    // frames fall back to 8 bits. The first two routes drop the alpha plane, so those frames get
    // no transparent entry.
    if (out.bits == 1 && source.image.format() != QImage::Format_Mono) {
        const QImage rgb = source.image.convertToFormat(QImage::Format_BGR888);
        if (auto mono = TwoColourFrame(rgb)) {
            source = {*mono, {}};
        } else if (firstFrame) {
            source = {ThresholdFrame(rgb), {}};
        } else {
            out.bits = 8;
        }
    } else if (out.bits > 1 && source.image.format() == QImage::Format_Mono) {
        // A 1-bit source asked for more bits goes through the quantizer as 24-bit colour.
        source.image = source.image.convertToFormat(QImage::Format_BGR888);
    }

    // Example: 4 bits with alpha gives 16 entries, of which the quantizer fills at most 15 and
    // index 15 is reserved.
    out.colorCount = 1 << out.bits;
    out.alpha = !source.alpha.empty();
    if (out.alpha) {
        --out.colorCount;
        params.GifTransparent = true;
    }
    const uint8_t reserved = uint8_t(out.colorCount);
    const int width = out.width;
    out.pixels.resize(size_t(width) * out.height);

    // Only reached with one bit and no alpha: entry 0 stays black from the zeroed array, entry 1
    // is set to white, and each bit becomes its index.
    if (source.image.format() == QImage::Format_Mono) {
        out.palette[3] = out.palette[4] = out.palette[5] = 255;
        for (int y = 0; y < out.height; ++y) {
            const uint8_t *in = source.image.constScanLine(y);
            uint8_t *row = out.pixels.data() + size_t(y) * width;
            for (int x = 0; x < width; ++x)
                row[x] = MonoBit(in, x);
        }
        out.background = NearestEntry(out.palette, 2, params.GifBackground);
        out.transparent = NearestEntry(out.palette, 2, params.GifTranspColor);
        return out;
    }

    std::array<TBgrTriple, 256> palette{};
    // The quantizer is built before the first cancellation check, so cancelling cannot interrupt
    // it.
    const TImgQuantizer quantizer(source.image, palette.data(), out.colorCount);
    if (cancel.load())
        return std::nullopt;
    const bool trueColour = source.image.format() == QImage::Format_BGR888;
    for (int y = 0; y < out.height; ++y) {
        uint8_t *row = out.pixels.data() + size_t(y) * width;
        const uint8_t *in = source.image.constScanLine(y);
        // Colour rows are mapped through the quantizer; a palette frame's indices are copied as
        // they stand.
        if (trueColour)
            quantizer.MapRow(in, width, row);
        else
            std::memcpy(row, in, size_t(width));
        // Any pixel with alpha below 255 gets the reserved index, whatever colour the quantizer
        // chose.
        if (out.alpha) {
            const uint8_t *a = source.alpha.data() + size_t(y) * width;
            for (int x = 0; x < width; ++x)
                if (a[x] < 255)
                    row[x] = reserved;
        }
        if (pumpRows)
            PumpMessages();
        if (cancel.load())
            return std::nullopt;
    }
    // BGR triples are stored in the red, green, blue order of out.palette; entries past colorCount
    // stay 0.
    for (int i = 0; i < out.colorCount; ++i) {
        out.palette[i * 3] = palette[i].r;
        out.palette[i * 3 + 1] = palette[i].g;
        out.palette[i * 3 + 2] = palette[i].b;
    }
    // Colour frames ask the quantizer; palette frames search the entries by channel distance.
    if (trueColour) {
        out.background = uint8_t(quantizer.IndexOf(Bgr(params.GifBackground)));
        out.transparent = uint8_t(quantizer.IndexOf(Bgr(params.GifTranspColor)));
    } else {
        out.background = NearestEntry(out.palette, out.colorCount, params.GifBackground);
        out.transparent = NearestEntry(out.palette, out.colorCount, params.GifTranspColor);
    }
    // With alpha the transparent index is always the reserved one, overriding the lookup.
    if (out.alpha)
        out.transparent = reserved;
    return out;
}
