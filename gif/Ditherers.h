#pragma once

#include "gif/ReductionKinds.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// Error-diffusion ditherers. Each maps one pixel at a time to a palette index
// through a colour lookup and carries the difference between the wanted and
// the chosen colour to pixels not yet mapped.
//
// Rows are walked serpentine: the first left to right, then alternating. The
// caller drives the walk: while 0 <= Col < RowWidth it calls MapPixel for the
// pixel at Col (which moves Col by Step), and calls EndRow after each row. A
// caller that skips a pixel moves Col by Step itself; the error cursors then
// stay put. The ditherers are templates over the lookup (gif/ColorLookup.h) so
// that the per-pixel call is direct.

template <class Lookup>
class TDitherEngine {
public:
    TDitherEngine(int rowWidth, Lookup &lookup) : ColorLookup(lookup), RowWidth(rowWidth) {}

    // No diffusion: the nearest entry.
    uint8_t MapPixel(uint8_t red, uint8_t green, uint8_t blue,
                     uint8_t &outRed, uint8_t &outGreen, uint8_t &outBlue)
    {
        const uint8_t index = ColorLookup.NearestIndex(red, green, blue, outRed, outGreen, outBlue);
        Col += Step;
        return index;
    }

    void EndRow()
    {
        Step = -Step;
        Col = Step == 1 ? 0 : RowWidth - 1;
    }

    int Step = 1;
    int Col = 0;
    Lookup &ColorLookup;
    int RowWidth;
};

namespace dither_detail {

inline int clampChannel(int v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// An error row with `guard` spare entries on each side of the pixels.
struct ErrorRow {
    ErrorRow() = default;
    ErrorRow(int width, int guard) : values(static_cast<size_t>(width) + 2 * guard, 0) {}
    void zero() { std::fill(values.begin(), values.end(), 0); }
    int32_t *at(int entry) { return values.data() + entry; }
    std::vector<int32_t> values;
};

// The error rows of a kernel `Depth` rows deep: per channel the current row
// and the rows below it, each with `Guard` spare entries on both sides (pixel
// column c is entry c + Guard), and a cursor per row at the pixel being
// mapped. Cursor(c, 0) is channel c's current row, Cursor(c, d) the row d
// below it.
template <int Depth, int Guard>
class ErrorRows {
public:
    explicit ErrorRows(int rowWidth) : rowWidth_(rowWidth)
    {
        for (int r = 0; r < Count; ++r) {
            rows_[r] = ErrorRow(rowWidth, Guard);
            row_[r] = &rows_[r];
        }
        placeCursors(Guard);
    }

    int32_t *Cursor(int channel, int depth) const { return cursor_[channel + 3 * depth]; }

    // Moves every cursor to the next pixel of the walk.
    void Advance(int step)
    {
        for (int r = 0; r < Count; ++r)
            cursor_[r] += step;
    }

    // The current rows are done: each row moves up one, the current ones come
    // back zeroed as the deepest, and the cursors go to where the walk of the
    // next row (in direction `step`) starts.
    void NextRow(int step)
    {
        for (int c = 0; c < 3; ++c) {
            row_[c]->zero();
            ErrorRow *current = row_[c];
            for (int d = 0; d + 1 < Depth; ++d)
                row_[c + 3 * d] = row_[c + 3 * (d + 1)];
            row_[c + 3 * (Depth - 1)] = current;
        }
        placeCursors(step == 1 ? Guard : rowWidth_ + Guard - 1);
    }

private:
    static constexpr int Count = 3 * Depth;

    void placeCursors(int entry)
    {
        for (int r = 0; r < Count; ++r)
            cursor_[r] = row_[r]->at(entry);
    }

    int rowWidth_;
    ErrorRow rows_[Count];
    ErrorRow *row_[Count]; // red, green, blue of each depth
    int32_t *cursor_[Count];
};

} // namespace dither_detail

// Floyd-Steinberg: 7/16 ahead, 3/16 behind below, 5/16 below, 1/16 ahead below.
// One error row per channel, read and rewritten under the cursor.
template <class Lookup>
class TFloydSteinbergDitherer : public TDitherEngine<Lookup> {
    using Base = TDitherEngine<Lookup>;

public:
    TFloydSteinbergDitherer(int rowWidth, Lookup &lookup)
        : Base(rowWidth, lookup), rows_{{rowWidth, 1}, {rowWidth, 1}, {rowWidth, 1}}
    {
        for (int c = 0; c < 3; ++c)
            cursor_[c] = rows_[c].at(0);
    }

    uint8_t MapPixel(uint8_t red, uint8_t green, uint8_t blue,
                     uint8_t &outRed, uint8_t &outGreen, uint8_t &outBlue)
    {
        const int wanted[3] = {red, green, blue};
        for (int c = 0; c < 3; ++c) {
            const int v = wanted[c] + (*cursor_[c] + carry_[c] + 8) / 16;
            carry_[c] = dither_detail::clampChannel(v);
        }
        const uint8_t index = Base::MapPixel(static_cast<uint8_t>(carry_[0]), static_cast<uint8_t>(carry_[1]),
                                             static_cast<uint8_t>(carry_[2]), outRed, outGreen, outBlue);
        const int chosen[3] = {outRed, outGreen, outBlue};
        // The four diffusion steps run even for a zero error: skipping them
        // would leave the previous row's error under the cursor and keep stale
        // pending values, which biases the pixels that follow.
        for (int c = 0; c < 3; ++c) {
            const int e = carry_[c] - chosen[c];
            *cursor_[c] = pend_[c] + 3 * e;
            pend_[c] = last_[c] + 5 * e;
            last_[c] = e;
            carry_[c] = 7 * e;
            cursor_[c] += this->Step;
        }
        return index;
    }

    void EndRow()
    {
        for (int c = 0; c < 3; ++c) {
            *cursor_[c] = pend_[c];
            carry_[c] = last_[c] = pend_[c] = 0;
        }
        Base::EndRow();
        const int start = this->Step == 1 ? 0 : this->RowWidth + 1;
        for (int c = 0; c < 3; ++c)
            cursor_[c] = rows_[c].at(start);
    }

private:
    dither_detail::ErrorRow rows_[3];
    int32_t *cursor_[3];
    int carry_[3] = {}, last_[3] = {}, pend_[3] = {};
};

// The ditherers whose kernel reaches rows below: the error of a pixel goes
// to the pixels ahead and below as the Kernel weighs it (see the kernels
// below), and the wanted colour takes the error gathered under it, rounded.
template <class Lookup, class Kernel>
class TKernelDitherer : public TDitherEngine<Lookup> {
    using Base = TDitherEngine<Lookup>;

public:
    TKernelDitherer(int rowWidth, Lookup &lookup) : Base(rowWidth, lookup), rows_(rowWidth) {}

    uint8_t MapPixel(uint8_t red, uint8_t green, uint8_t blue,
                     uint8_t &outRed, uint8_t &outGreen, uint8_t &outBlue)
    {
        constexpr int weightSum = Kernel::WeightSum;
        constexpr int half = weightSum / 2;
        const int wanted[3] = {red, green, blue};
        int v[3];
        for (int c = 0; c < 3; ++c)
            v[c] = dither_detail::clampChannel(wanted[c] + (*rows_.Cursor(c, 0) + half) / weightSum);
        const uint8_t index = Base::MapPixel(static_cast<uint8_t>(v[0]), static_cast<uint8_t>(v[1]),
                                             static_cast<uint8_t>(v[2]), outRed, outGreen, outBlue);
        const int chosen[3] = {outRed, outGreen, outBlue};
        const int s = this->Step;
        for (int c = 0; c < 3; ++c) {
            const int e = v[c] - chosen[c];
            if (e != 0)
                Kernel::SpreadError(rows_, c, s, e);
        }
        rows_.Advance(s);
        return index;
    }

    void EndRow()
    {
        Base::EndRow();
        rows_.NextRow(this->Step);
    }

private:
    dither_detail::ErrorRows<Kernel::Depth, Kernel::Guard> rows_;
};

namespace dither_detail {

// Kernels five wide and three deep (Stucki, Sierra, Jarvis-Judice-Ninke).
// Weights: current row +1, +2; next row -2..+2; row after -2..+2.
template <int Ahead1, int Ahead2, int N2, int N1, int N0, int A2, int A1, int A0, int Sum>
struct Kernel5by3 {
    static constexpr int Depth = 3, Guard = 2, WeightSum = Sum;
    template <class Rows>
    static void SpreadError(const Rows &rows, int c, int step, int e)
    {
        const int step2 = 2 * step;
        int32_t *current = rows.Cursor(c, 0), *next = rows.Cursor(c, 1), *after = rows.Cursor(c, 2);
        current[step] += Ahead1 * e;
        current[step2] += Ahead2 * e;
        next[-step2] += N2 * e;
        next[-step] += N1 * e;
        next[0] += N0 * e;
        next[step] += N1 * e;
        next[step2] += N2 * e;
        if constexpr (A2 != 0) {
            after[-step2] += A2 * e;
            after[step2] += A2 * e;
        }
        after[-step] += A1 * e;
        after[0] += A0 * e;
        after[step] += A1 * e;
    }
};

using StuckiKernel = Kernel5by3<8, 4, 2, 4, 8, 1, 2, 4, 42>;
using SierraKernel = Kernel5by3<5, 3, 2, 4, 5, 0, 2, 3, 32>;
using JaJuNiKernel = Kernel5by3<7, 5, 3, 5, 7, 1, 3, 5, 48>;

// Stevenson-Arce: twelve weights over 200 on four rows, spaced two apart.
struct SteveArcheKernel {
    static constexpr int Depth = 4, Guard = 3, WeightSum = 200;
    template <class Rows>
    static void SpreadError(const Rows &rows, int c, int step, int e)
    {
        const int step2 = 2 * step, step3 = 3 * step;
        int32_t *current = rows.Cursor(c, 0), *next = rows.Cursor(c, 1), *second = rows.Cursor(c, 2),
                *third = rows.Cursor(c, 3);
        current[step2] += 32 * e;
        next[-step3] += 12 * e;
        next[-step] += 26 * e;
        next[step] += 30 * e;
        next[step3] += 16 * e;
        second[-step2] += 12 * e;
        second[0] += 26 * e;
        second[step2] += 12 * e;
        third[-step3] += 5 * e;
        third[-step] += 12 * e;
        third[step] += 12 * e;
        third[step3] += 5 * e;
    }
};

// Burkes: weights over 32 on the current and the next row.
struct BurkesKernel {
    static constexpr int Depth = 2, Guard = 2, WeightSum = 32;
    template <class Rows>
    static void SpreadError(const Rows &rows, int c, int step, int e)
    {
        const int step2 = 2 * step;
        int32_t *current = rows.Cursor(c, 0), *next = rows.Cursor(c, 1);
        current[step] += 8 * e;
        current[step2] += 4 * e;
        next[-step2] += 2 * e;
        next[-step] += 4 * e;
        next[0] += 8 * e;
        next[step] += 4 * e;
        next[step2] += 2 * e;
    }
};

} // namespace dither_detail

template <class Lookup>
using TStuckiDitherer = TKernelDitherer<Lookup, dither_detail::StuckiKernel>;
template <class Lookup>
using TSierraDitherer = TKernelDitherer<Lookup, dither_detail::SierraKernel>;
template <class Lookup>
using TJaJuNiDitherer = TKernelDitherer<Lookup, dither_detail::JaJuNiKernel>;
template <class Lookup>
using TSteveArcheDitherer = TKernelDitherer<Lookup, dither_detail::SteveArcheKernel>;
template <class Lookup>
using TBurkesDitherer = TKernelDitherer<Lookup, dither_detail::BurkesKernel>;

namespace dither_detail {

template <class Ditherer, class Lookup, class Work>
bool RunWith(int rowWidth, Lookup &lookup, Work &work)
{
    Ditherer d(rowWidth, lookup);
    work(d);
    return true;
}

} // namespace dither_detail

// Creates the ditherer of `kind` for rows of `rowWidth` pixels and hands it to
// work(ditherer). Answers false, without calling work, for an unknown kind.
template <class Lookup, class Work>
bool WithDitherer(int kind, int rowWidth, Lookup &lookup, Work &&work)
{
    using namespace dither_detail;
    switch (kind) {
    case dkNearest: return RunWith<TDitherEngine<Lookup>>(rowWidth, lookup, work);
    case dkFloydSteinberg: return RunWith<TFloydSteinbergDitherer<Lookup>>(rowWidth, lookup, work);
    case dkStucki: return RunWith<TStuckiDitherer<Lookup>>(rowWidth, lookup, work);
    case dkSierra: return RunWith<TSierraDitherer<Lookup>>(rowWidth, lookup, work);
    case dkJaJuNi: return RunWith<TJaJuNiDitherer<Lookup>>(rowWidth, lookup, work);
    case dkSteveArche: return RunWith<TSteveArcheDitherer<Lookup>>(rowWidth, lookup, work);
    case dkBurkes: return RunWith<TBurkesDitherer<Lookup>>(rowWidth, lookup, work);
    default: return false;
    }
}
