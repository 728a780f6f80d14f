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
    ErrorRow(int width, int guard) : values(static_cast<size_t>(width) + 2 * guard, 0) {}
    void zero() { std::fill(values.begin(), values.end(), 0); }
    int32_t *at(int entry) { return values.data() + entry; }
    std::vector<int32_t> values;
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
// Column c is entry c + 2 of every row.
template <class Lookup, class Kernel>
class T5by3Ditherer : public TDitherEngine<Lookup> {
    using Base = TDitherEngine<Lookup>;

public:
    T5by3Ditherer(int rowWidth, Lookup &lookup)
        : Base(rowWidth, lookup),
          rows_{{rowWidth, 2}, {rowWidth, 2}, {rowWidth, 2}, {rowWidth, 2}, {rowWidth, 2},
                {rowWidth, 2}, {rowWidth, 2}, {rowWidth, 2}, {rowWidth, 2}}
    {
        for (int r = 0; r < 9; ++r)
            row_[r] = &rows_[r];
        placeCursors(2);
    }

    uint8_t MapPixel(uint8_t red, uint8_t green, uint8_t blue,
                     uint8_t &outRed, uint8_t &outGreen, uint8_t &outBlue)
    {
        constexpr int weightSum = Kernel::WeightSum;
        constexpr int half = weightSum / 2;
        const int wanted[3] = {red, green, blue};
        int v[3];
        for (int c = 0; c < 3; ++c)
            v[c] = dither_detail::clampChannel(wanted[c] + (*cursor_[c] + half) / weightSum);
        const uint8_t index = Base::MapPixel(static_cast<uint8_t>(v[0]), static_cast<uint8_t>(v[1]),
                                             static_cast<uint8_t>(v[2]), outRed, outGreen, outBlue);
        const int chosen[3] = {outRed, outGreen, outBlue};
        const int s = this->Step;
        for (int c = 0; c < 3; ++c) {
            const int e = v[c] - chosen[c];
            if (e != 0)
                Kernel::SpreadError(cursor_[c], cursor_[c + 3], cursor_[c + 6], s, Step2, e);
        }
        for (int r = 0; r < 9; ++r)
            cursor_[r] += s;
        return index;
    }

    void EndRow()
    {
        for (int c = 0; c < 3; ++c)
            row_[c]->zero();
        // next -> current, after -> next, the zeroed rows -> after
        for (int c = 0; c < 3; ++c) {
            dither_detail::ErrorRow *current = row_[c];
            row_[c] = row_[c + 3];
            row_[c + 3] = row_[c + 6];
            row_[c + 6] = current;
        }
        Base::EndRow();
        Step2 = 2 * this->Step;
        placeCursors(this->Step == 1 ? 2 : this->RowWidth + 1);
    }

    int Step2 = 2;

private:
    void placeCursors(int entry)
    {
        for (int r = 0; r < 9; ++r)
            cursor_[r] = row_[r]->at(entry);
    }

    dither_detail::ErrorRow rows_[9];
    dither_detail::ErrorRow *row_[9]; // red, green, blue of current, next, after
    int32_t *cursor_[9];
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
// Column c is entry c + 3.
template <class Lookup>
class TSteveArcheDitherer : public TDitherEngine<Lookup> {
    using Base = TDitherEngine<Lookup>;

public:
    TSteveArcheDitherer(int rowWidth, Lookup &lookup)
        : Base(rowWidth, lookup),
          rows_{{rowWidth, 3}, {rowWidth, 3}, {rowWidth, 3}, {rowWidth, 3}, {rowWidth, 3}, {rowWidth, 3},
                {rowWidth, 3}, {rowWidth, 3}, {rowWidth, 3}, {rowWidth, 3}, {rowWidth, 3}, {rowWidth, 3}}
    {
        for (int r = 0; r < 12; ++r)
            row_[r] = &rows_[r];
        placeCursors(3);
    }

    uint8_t MapPixel(uint8_t red, uint8_t green, uint8_t blue,
                     uint8_t &outRed, uint8_t &outGreen, uint8_t &outBlue)
    {
        const int wanted[3] = {red, green, blue};
        int v[3];
        for (int c = 0; c < 3; ++c)
            v[c] = dither_detail::clampChannel(wanted[c] + (*cursor_[c] + 100) / 200);
        const uint8_t index = Base::MapPixel(static_cast<uint8_t>(v[0]), static_cast<uint8_t>(v[1]),
                                             static_cast<uint8_t>(v[2]), outRed, outGreen, outBlue);
        const int chosen[3] = {outRed, outGreen, outBlue};
        const int s = this->Step;
        for (int c = 0; c < 3; ++c) {
            const int e = v[c] - chosen[c];
            if (e == 0)
                continue;
            int32_t *current = cursor_[c], *next = cursor_[c + 3], *second = cursor_[c + 6],
                    *third = cursor_[c + 9];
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
        for (int r = 0; r < 12; ++r)
            cursor_[r] += s;
        return index;
    }

    void EndRow()
    {
        for (int c = 0; c < 3; ++c) {
            row_[c]->zero();
            dither_detail::ErrorRow *current = row_[c];
            row_[c] = row_[c + 3];
            row_[c + 3] = row_[c + 6];
            row_[c + 6] = row_[c + 9];
            row_[c + 9] = current;
        }
        Base::EndRow();
        Step2 = 2 * this->Step;
        Step3 = 3 * this->Step;
        placeCursors(this->Step == 1 ? 3 : this->RowWidth + 2);
    }

    int Step2 = 2;
    int Step3 = 3;

private:
    void placeCursors(int entry)
    {
        for (int r = 0; r < 12; ++r)
            cursor_[r] = row_[r]->at(entry);
    }

    dither_detail::ErrorRow rows_[12];
    dither_detail::ErrorRow *row_[12]; // red, green, blue of current, next, second, third
    int32_t *cursor_[12];
};

// Burkes: weights over 32 on the current and the next row. Column c is entry c + 2.
template <class Lookup>
class TBurkesDitherer : public TDitherEngine<Lookup> {
    using Base = TDitherEngine<Lookup>;

public:
    TBurkesDitherer(int rowWidth, Lookup &lookup)
        : Base(rowWidth, lookup),
          rows_{{rowWidth, 2}, {rowWidth, 2}, {rowWidth, 2}, {rowWidth, 2}, {rowWidth, 2}, {rowWidth, 2}}
    {
        for (int r = 0; r < 6; ++r)
            row_[r] = &rows_[r];
        placeCursors(2);
    }

    uint8_t MapPixel(uint8_t red, uint8_t green, uint8_t blue,
                     uint8_t &outRed, uint8_t &outGreen, uint8_t &outBlue)
    {
        const int wanted[3] = {red, green, blue};
        int v[3];
        for (int c = 0; c < 3; ++c)
            v[c] = dither_detail::clampChannel(wanted[c] + (*cursor_[c] + 16) / 32);
        const uint8_t index = Base::MapPixel(static_cast<uint8_t>(v[0]), static_cast<uint8_t>(v[1]),
                                             static_cast<uint8_t>(v[2]), outRed, outGreen, outBlue);
        const int chosen[3] = {outRed, outGreen, outBlue};
        const int s = this->Step;
        for (int c = 0; c < 3; ++c) {
            const int e = v[c] - chosen[c];
            if (e == 0)
                continue;
            int32_t *current = cursor_[c], *next = cursor_[c + 3];
            current[s] += 8 * e;
            current[Step2] += 4 * e;
            next[-Step2] += 2 * e;
            next[-s] += 4 * e;
            next[0] += 8 * e;
            next[s] += 4 * e;
            next[Step2] += 2 * e;
        }
        for (int r = 0; r < 6; ++r)
            cursor_[r] += s;
        return index;
    }

    void EndRow()
    {
        for (int c = 0; c < 3; ++c) {
            row_[c]->zero();
            std::swap(row_[c], row_[c + 3]);
        }
        Base::EndRow();
        Step2 = 2 * this->Step;
        placeCursors(this->Step == 1 ? 2 : this->RowWidth + 1);
    }

    int Step2 = 2;

private:
    void placeCursors(int entry)
    {
        for (int r = 0; r < 6; ++r)
            cursor_[r] = row_[r]->at(entry);
    }

    dither_detail::ErrorRow rows_[6];
    dither_detail::ErrorRow *row_[6]; // red, green, blue of current and next
    int32_t *cursor_[6];
};

// Creates the ditherer of `kind` for rows of `rowWidth` pixels and hands it to
// work(ditherer). Answers false, without calling work, for an unknown kind.
template <class Lookup, class Work>
bool WithDitherer(int kind, int rowWidth, Lookup &lookup, Work &&work)
{
    switch (kind) {
    case dkNearest: {
        TDitherEngine<Lookup> d(rowWidth, lookup);
        work(d);
        return true;
    }
    case dkFloydSteinberg: {
        TFloydSteinbergDitherer<Lookup> d(rowWidth, lookup);
        work(d);
        return true;
    }
    case dkStucki: {
        TStuckiDitherer<Lookup> d(rowWidth, lookup);
        work(d);
        return true;
    }
    case dkSierra: {
        TSierraDitherer<Lookup> d(rowWidth, lookup);
        work(d);
        return true;
    }
    case dkJaJuNi: {
        TJaJuNiDitherer<Lookup> d(rowWidth, lookup);
        work(d);
        return true;
    }
    case dkSteveArche: {
        TSteveArcheDitherer<Lookup> d(rowWidth, lookup);
        work(d);
        return true;
    }
    case dkBurkes: {
        TBurkesDitherer<Lookup> d(rowWidth, lookup);
        work(d);
        return true;
    }
    default:
        return false;
    }
}
