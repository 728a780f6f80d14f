#pragma once

#include "gif/GifPicture.h" // the dither kinds (TGIFDitherKind)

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
// stay put. The ditherers are templates over the lookup so that the per-pixel
// call is direct; with Lookup = TColorLookup they work through the base class.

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

// Kernels five wide and three deep (Stucki, Sierra, Jarvis-Judice-Ninke).
template <class Lookup, class Kernel>
class T5by3Ditherer : public TDitherEngine<Lookup> {
    using Base = TDitherEngine<Lookup>;

public:
    T5by3Ditherer(int rowWidth, Lookup &lookup) : Base(rowWidth, lookup), rows_(rowWidth) {}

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
                Kernel::SpreadError(rows_.Cursor(c, 0), rows_.Cursor(c, 1), rows_.Cursor(c, 2), s, Step2, e);
        }
        rows_.Advance(s);
        return index;
    }

    void EndRow()
    {
        Base::EndRow();
        Step2 = 2 * this->Step;
        rows_.NextRow(this->Step);
    }

    int Step2 = 2;

private:
    dither_detail::ErrorRows<3, 2> rows_;
};

namespace dither_detail {

// Weights: current row +1, +2; next row -2..+2; row after -2..+2.
template <int Ahead1, int Ahead2, int N2, int N1, int N0, int A2, int A1, int A0, int Sum>
struct Kernel5by3 {
    static constexpr int WeightSum = Sum;
    static void SpreadError(int32_t *current, int32_t *next, int32_t *after, int step, int step2, int e)
    {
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

} // namespace dither_detail

template <class Lookup>
using TStuckiDitherer = T5by3Ditherer<Lookup, dither_detail::StuckiKernel>;
template <class Lookup>
using TSierraDitherer = T5by3Ditherer<Lookup, dither_detail::SierraKernel>;
template <class Lookup>
using TJaJuNiDitherer = T5by3Ditherer<Lookup, dither_detail::JaJuNiKernel>;

// Stevenson-Arce: twelve weights over 200 on four rows, spaced two apart.
template <class Lookup>
class TSteveArcheDitherer : public TDitherEngine<Lookup> {
    using Base = TDitherEngine<Lookup>;

public:
    TSteveArcheDitherer(int rowWidth, Lookup &lookup) : Base(rowWidth, lookup), rows_(rowWidth) {}

    uint8_t MapPixel(uint8_t red, uint8_t green, uint8_t blue,
                     uint8_t &outRed, uint8_t &outGreen, uint8_t &outBlue)
    {
        const int wanted[3] = {red, green, blue};
        int v[3];
        for (int c = 0; c < 3; ++c)
            v[c] = dither_detail::clampChannel(wanted[c] + (*rows_.Cursor(c, 0) + 100) / 200);
        const uint8_t index = Base::MapPixel(static_cast<uint8_t>(v[0]), static_cast<uint8_t>(v[1]),
                                             static_cast<uint8_t>(v[2]), outRed, outGreen, outBlue);
        const int chosen[3] = {outRed, outGreen, outBlue};
        const int s = this->Step;
        for (int c = 0; c < 3; ++c) {
            const int e = v[c] - chosen[c];
            if (e == 0)
                continue;
            int32_t *current = rows_.Cursor(c, 0), *next = rows_.Cursor(c, 1), *second = rows_.Cursor(c, 2),
                    *third = rows_.Cursor(c, 3);
            current[Step2] += 32 * e;
            next[-Step3] += 12 * e;
            next[-s] += 26 * e;
            next[s] += 30 * e;
            next[Step3] += 16 * e;
            second[-Step2] += 12 * e;
            second[0] += 26 * e;
            second[Step2] += 12 * e;
            third[-Step3] += 5 * e;
            third[-s] += 12 * e;
            third[s] += 12 * e;
            third[Step3] += 5 * e;
        }
        rows_.Advance(s);
        return index;
    }

    void EndRow()
    {
        Base::EndRow();
        Step2 = 2 * this->Step;
        Step3 = 3 * this->Step;
        rows_.NextRow(this->Step);
    }

    int Step2 = 2;
    int Step3 = 3;

private:
    dither_detail::ErrorRows<4, 3> rows_;
};

// Burkes: weights over 32 on the current and the next row.
template <class Lookup>
class TBurkesDitherer : public TDitherEngine<Lookup> {
    using Base = TDitherEngine<Lookup>;

public:
    TBurkesDitherer(int rowWidth, Lookup &lookup) : Base(rowWidth, lookup), rows_(rowWidth) {}

    uint8_t MapPixel(uint8_t red, uint8_t green, uint8_t blue,
                     uint8_t &outRed, uint8_t &outGreen, uint8_t &outBlue)
    {
        const int wanted[3] = {red, green, blue};
        int v[3];
        for (int c = 0; c < 3; ++c)
            v[c] = dither_detail::clampChannel(wanted[c] + (*rows_.Cursor(c, 0) + 16) / 32);
        const uint8_t index = Base::MapPixel(static_cast<uint8_t>(v[0]), static_cast<uint8_t>(v[1]),
                                             static_cast<uint8_t>(v[2]), outRed, outGreen, outBlue);
        const int chosen[3] = {outRed, outGreen, outBlue};
        const int s = this->Step;
        for (int c = 0; c < 3; ++c) {
            const int e = v[c] - chosen[c];
            if (e == 0)
                continue;
            int32_t *current = rows_.Cursor(c, 0), *next = rows_.Cursor(c, 1);
            current[s] += 8 * e;
            current[Step2] += 4 * e;
            next[-Step2] += 2 * e;
            next[-s] += 4 * e;
            next[0] += 8 * e;
            next[s] += 4 * e;
            next[Step2] += 2 * e;
        }
        rows_.Advance(s);
        return index;
    }

    void EndRow()
    {
        Base::EndRow();
        Step2 = 2 * this->Step;
        rows_.NextRow(this->Step);
    }

    int Step2 = 2;

private:
    dither_detail::ErrorRows<2, 2> rows_;
};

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
