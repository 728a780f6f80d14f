#include "platform/ImageResample.h"

#include "platform/Error.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The source samples that make up one destination sample along an axis.
struct Taps {
    int first = 0;
    int count = 0;
    int weightIndex = 0; // into Axis::weights
};

struct Axis {
    std::vector<Taps> taps;
    std::vector<float> weights;
};

Axis MakeAxis(int sourceSize, int targetSize)
{
    Axis axis;
    axis.taps.resize(targetSize);
    const double factor = double(targetSize) / sourceSize;
    const double scale = std::max(1.0 / factor, 1.0); // filter stretch when shrinking
    const double support = scale;                     // the triangle reaches 1 unit
    std::vector<double> w;
    for (int i = 0; i < targetSize; ++i) {
        const double centre = (i + 0.5) / factor;
        const int first = int(std::max(centre - support + 0.5, 0.0));
        const int end = int(std::min(centre + support + 0.5, double(sourceSize)));
        w.clear();
        double sum = 0;
        for (int s = first; s < end; ++s) {
            const double x = std::fabs((s - centre + 0.5) / scale);
            const double v = x < 1.0 ? 1.0 - x : 0.0;
            w.push_back(v);
            sum += v;
        }
        Taps &t = axis.taps[i];
        t.weightIndex = int(axis.weights.size());
        if (w.empty() || sum <= 0) { // cannot happen for sane sizes; take the nearest pixel
            t.first = std::clamp(int(centre), 0, sourceSize - 1);
            t.count = 1;
            axis.weights.push_back(1.0f);
            continue;
        }
        // Drop zero weights at both ends so the inner loops do no useless work.
        int lo = 0, hi = int(w.size());
        while (lo < hi && w[lo] == 0)
            ++lo;
        while (hi > lo && w[hi - 1] == 0)
            --hi;
        t.first = first + lo;
        t.count = hi - lo;
        for (int k = lo; k < hi; ++k)
            axis.weights.push_back(float(w[k] / sum));
    }
    return axis;
}

inline uchar ToByte(float v)
{
    if (v <= 0.0f)
        return 0;
    if (v >= 255.0f)
        return 255;
    return uchar(v + 0.5f);
}

// Filters a row of `Channels` values a pixel into the first `Kept` channels.
template <int Channels, int Kept = Channels>
void FilterRow(const float *row, uchar *out, const Axis &axis)
{
    if constexpr (Channels == 4) {
        // A pixel's four values in one vector: each lane sums exactly as the
        // loop below would, in the same order.
        using Pixel = float __attribute__((vector_size(16)));
        const float *weights = axis.weights.data();
        for (const Taps &t : axis.taps) {
            Pixel sum = {0, 0, 0, 0};
            const float *src = row + std::size_t(t.first) * 4;
            const float *w = weights + t.weightIndex;
            for (int k = 0; k < t.count; ++k, src += 4) {
                Pixel values;
                std::memcpy(&values, src, sizeof values);
                sum += w[k] * values;
            }
            for (int c = 0; c < Kept; ++c)
                out[c] = ToByte(sum[c]);
            out += Kept;
        }
        return;
    }
    const float *weights = axis.weights.data();
    for (const Taps &t : axis.taps) {
        float sum[Kept] = {};
        const float *src = row + std::size_t(t.first) * Channels;
        const float *w = weights + t.weightIndex;
        for (int k = 0; k < t.count; ++k, src += Channels)
            for (int c = 0; c < Kept; ++c)
                sum[c] += w[k] * src[c];
        for (int c = 0; c < Kept; ++c)
            out[c] = ToByte(sum[c]);
        out += Kept;
    }
}

// Row accumulators. They run in fixed blocks of 16 values so the compiler
// vectorises them at -O2 (restrict: a byte pointer could alias the floats).
constexpr int kBlock = 16;

void SetRow(float *__restrict acc, const uchar *__restrict line, float weight, int n)
{
    int i = 0;
    for (; i + kBlock <= n; i += kBlock)
        for (int j = 0; j < kBlock; ++j)
            acc[i + j] = weight * line[i + j];
    for (; i < n; ++i)
        acc[i] = weight * line[i];
}

void AddRow(float *__restrict acc, const uchar *__restrict line, float weight, int n)
{
    int i = 0;
    for (; i + kBlock <= n; i += kBlock)
        for (int j = 0; j < kBlock; ++j)
            acc[i + j] += weight * line[i + j];
    for (; i < n; ++i)
        acc[i] += weight * line[i];
}

void AddTwoRows(float *__restrict acc, const uchar *__restrict a, float wa, const uchar *__restrict b, float wb,
                int n)
{
    int i = 0;
    for (; i + kBlock <= n; i += kBlock)
        for (int j = 0; j < kBlock; ++j)
            acc[i + j] += wa * a[i + j] + wb * b[i + j];
    for (; i < n; ++i)
        acc[i] += wa * a[i] + wb * b[i];
}

QImage FilterableCopy(const QImage &source)
{
    // Only formats with one whole byte per channel; packed ones (RGB30,
    // RGB666, ARGB8565, ...) share bytes between channels.
    switch (source.format()) {
    case QImage::Format_BGR888:
    case QImage::Format_RGB888:
    case QImage::Format_RGB32:
    case QImage::Format_RGBX8888:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBA8888_Premultiplied:
        return source;
    default:
        break;
    }
    return source.convertToFormat(source.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                            : QImage::Format_BGR888);
}

void CheckSize(const QImage &source, int width, int height)
{
    if (width < 1 || height < 1 || source.isNull())
        throw QxError(QStringLiteral("图像缩放尺寸无效: %1x%2").arg(width).arg(height));
}

// Resamples `src` (one byte per channel) to width × height into `target` from
// `at` on, keeping the target's channels per pixel: all of the source's, or
// the colour bytes of a 32-bit source in a 24-bit target.
void ResampleInto(const QImage &src, int width, int height, QImage &target, QPoint at)
{
    const int channels = src.depth() / 8;
    const int kept = target.depth() / 8;
    const int sourceWidth = src.width();
    const int rowValues = sourceWidth * channels;

    const Axis across = MakeAxis(sourceWidth, width);
    const Axis down = MakeAxis(src.height(), height);

    // Down the columns first, one destination row at a time, into a float row;
    // then across that row. No full-size intermediate picture is needed.
    std::vector<float> row(rowValues);
    for (int y = 0; y < height; ++y) {
        const Taps &t = down.taps[y];
        const float *w = down.weights.data() + t.weightIndex;
        float *acc = row.data();
        SetRow(acc, src.constScanLine(t.first), w[0], rowValues);
        int k = 1;
        for (; k + 1 < t.count; k += 2) // two rows a pass: half the trips through acc
            AddTwoRows(acc, src.constScanLine(t.first + k), w[k], src.constScanLine(t.first + k + 1), w[k + 1],
                       rowValues);
        if (k < t.count)
            AddRow(acc, src.constScanLine(t.first + k), w[k], rowValues);
        uchar *out = target.scanLine(at.y() + y) + std::size_t(at.x()) * kept;
        if (channels == 3)
            FilterRow<3>(row.data(), out, across);
        else if (kept == 3)
            FilterRow<4, 3>(row.data(), out, across);
        else
            FilterRow<4>(row.data(), out, across);
    }
}

} // namespace

QImage ResampleTriangle(const QImage &source, int width, int height)
{
    CheckSize(source, width, height);
    const QImage src = FilterableCopy(source);
    QImage result(width, height, src.format());
    if (result.isNull())
        throw QxError(QStringLiteral("内存不足，无法缩放图像: %1x%2").arg(width).arg(height));
    result.setDotsPerMeterX(src.dotsPerMeterX());
    result.setDotsPerMeterY(src.dotsPerMeterY());
    ResampleInto(src, width, height, result, QPoint(0, 0));
    return result;
}

void ResampleTriangleInto(const QImage &source, QImage &target, const QRect &area)
{
    CheckSize(source, area.width(), area.height());
    if (target.format() != QImage::Format_BGR888 || !target.rect().contains(area))
        throw QxError(QStringLiteral("图像缩放尺寸无效: %1x%2").arg(area.width()).arg(area.height()));
    const bool direct = source.format() == QImage::Format_BGR888 ||
                        (source.format() == QImage::Format_RGB32 && !source.hasAlphaChannel());
    ResampleInto(direct ? source : source.convertToFormat(QImage::Format_BGR888), area.width(), area.height(), target,
                 area.topLeft());
}
