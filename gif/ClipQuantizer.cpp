/*
 * Picks a palette of at most colorCount colours for one clip frame and maps the frame's pixels to
 * it. The constructor settles on one of five ways by the frame's format and content, fills the
 * palette and keeps whichever helper that way needs: ExactColors, a small hash set of the frame's
 * own colours; NeuQuant, a self-organising map trained on sampled pixels and then sorted by green
 * for nearest-colour searches; or BoxSplit, a variance split of a 5-bit colour cube with a direct
 * lookup table. IndexOf and MapRow then dispatch on way_, so every lookup relies on the
 * constructor having run to its end.
 */
#include "gif/ClipQuantizer.h"

#include "gif/NeuronScan.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

// Packs a pixel's three bytes as blue in bits 0..7, green in 8..15 and red in 16..23, e.g. b=1,
// g=2, r=3 gives 0x030201; bit 24 stays clear, which the hash tables below use as their filled
// mark.
inline uint32_t Key(const uint8_t *bgr) { return uint32_t(bgr[0]) | uint32_t(bgr[1]) << 8 | uint32_t(bgr[2]) << 16; }

// Reads three bytes per pixel, so it only suits 24-bit frames; a frame with no rows counts as
// grey.
bool IsGrey24(const QImage &frame)
{
    const int width = frame.width();
    for (int y = 0; y < frame.height(); ++y) {
        const uint8_t *p = frame.constScanLine(y);
        for (int x = 0; x < width; ++x, p += 3)
            if (p[0] != p[1] || p[1] != p[2])
                return false;
    }
    return true;
}

} // namespace

// With quality 50 this gives int(14.5) + 1 = 15; quality 100 gives 1 and quality 0 gives 30. Any
// other quality, -1 included, falls to the pixel count: 150000 pixels give 13 + 2 = 15, exactly
// 2000 give 2.
int NeuQuantSampleFactor(qint64 pixels, int quality)
{
    if (quality >= 0 && quality <= 100)
        return int((100 - quality) / 100.0 * 29) + 1;
    if (pixels < 2000)
        return 1;
    const double factor = std::nearbyint(double(pixels - 2000) * 13 / 148000 + 2);
    return int(std::clamp(factor, 1.0, 30.0));
}

// For 1000 pixels, 3000 % 499 = 6, so 499; for 499 pixels, 1497 is a multiple of 499 and 1497 %
// 491 = 24, so 491. An empty frame divides by all three and gets 503.
int NeuQuantStep(qint64 pixels)
{
    const qint64 lengthCount = pixels * 3;
    for (int prime : {499, 491, 487})
        if (lengthCount % prime != 0)
            return prime;
    return 503;
}

// The frame's distinct colours in order of first appearance, while there are
// no more than the palette holds.
class TImgQuantizer::ExactColors {
public:
    // False when the frame holds more than `limit` colours.
    bool collect(const QImage &frame, int limit)
    {
        // Only the slots are cleared; colors_ starts empty because the constructor calls collect
        // once on a fresh object.
        slots_.fill(0);
        for (int y = 0; y < frame.height(); ++y) {
            const uint8_t *p = frame.constScanLine(y);
            for (int x = 0; x < frame.width(); ++x, p += 3) {
                const uint32_t key = Key(p);
                uint32_t h = hash(key);
                // Linear probing; at most 256 colours in 1024 slots leave the table at least
                // three-quarters empty, so a free slot is always found.
                while (slots_[h] && (slots_[h] & 0xFFFFFF) != key)
                    h = (h + 1) & (kSlots - 1);
                // The colour is already known, so it keeps the index of its first appearance.
                if (slots_[h])
                    continue;
                // A distinct colour beyond `limit`: the partial result is left behind and the
                // constructor drops this object.
                if (int(colors_.size()) == limit)
                    return false;
                // Bit 24 marks the slot as used, so black (key 0) is told apart from an empty
                // slot, which holds 0.
                slots_[h] = key | 0x1000000;
                // At most 256 colours are stored, so indices run 0..255 and fit a byte.
                indices_[h] = uint8_t(colors_.size());
                colors_.push_back(TBgrTriple{p[0], p[1], p[2]});
            }
        }
        return true;
    }
    const std::vector<TBgrTriple> &colors() const { return colors_; }
    // Probes as collect does; meeting an empty slot means the colour was never seen, giving -1,
    // which MapRow's byte cast turns into 255.
    int indexOf(uint32_t key) const
    {
        uint32_t h = hash(key);
        while (slots_[h]) {
            if ((slots_[h] & 0xFFFFFF) == key)
                return indices_[h];
            h = (h + 1) & (kSlots - 1);
        }
        return -1;
    }

private:
    static constexpr uint32_t kSlots = 1024; // at least four slots per colour
    // Keeps the top 10 bits of the 32-bit product, so results run 0..1023, one per slot.
    static uint32_t hash(uint32_t key) { return (key * 2654435761u) >> 22; }
    // Left unset until collect fills it with zeros; 0 marks an empty slot.
    std::array<uint32_t, kSlots> slots_;
    std::array<uint8_t, kSlots> indices_{};
    std::vector<TBgrTriple> colors_;
};

// Kohonen's self-organising map in fixed-point integers: neuron values are
// colour levels times 16, biases in units of 65536, alpha in units of 1024 and
// radii in units of 64.
class TImgQuantizer::NeuQuant {
public:
    // The net starts as a grey ramp: neuron i gets i * 4096 / n on every channel, so with 256
    // neurons neuron i holds level i times 16. Each real neuron starts with an equal share 65536 /
    // n of frequency and no bias; the radius starts at n / 8, 32 for 256 neurons.
    NeuQuant(const QImage &frame, int netSize, int sampleFactor)
        : frame_(frame), n_(netSize), sampleFactor_(sampleFactor), network_(netSize)
    {
        initRad_ = n_ / 8;
        // Sized for the largest radius, at least one entry; rad only shrinks from initRad_, and
        // alterNeighbours reads at most rad - 1 of these.
        radPower_.assign(std::max(initRad_, 1), 0);
        // Whole groups of four neurons; the padding is too far away and too
        // little favoured ever to win a contest.
        const size_t padded = (size_t(n_) + 3) & ~size_t(3);
        // E.g. 10 neurons give 12 entries, the last two at kFarAway with zero frequency and bias.
        for (auto *channel : {&blue_, &green_, &red_})
            channel->assign(padded, kFarAway);
        freq_.assign(padded, 0);
        bias_.assign(padded, 0);
        for (int i = 0; i < n_; ++i) {
            const int v = (i * 4096) / n_;
            blue_[i] = green_[i] = red_[i] = v;
            freq_[i] = 65536 / n_;
        }
    }

    // Visits samplePixels pixels, one every `step` pixels around the frame, and after every delta
    // of them shrinks alpha by alpha / alphaDec and the radius by a thirtieth. E.g. 100000 pixels
    // with sample factor 10 give 10000 samples, delta 100, alphaDec 33 and so 100 shrinks.
    void learn()
    {
        const int width = frame_.width();
        const qint64 pixels = qint64(width) * frame_.height();
        const qint64 lengthCount = pixels * 3;
        const int alphaDec = 30 + (sampleFactor_ - 1) / 3;
        const qint64 samplePixels = lengthCount / (3 * sampleFactor_);
        qint64 delta = samplePixels / 100;
        // Fewer than 100 samples would give delta 0 and a modulo by zero below; 1 shrinks after
        // every sample.
        if (delta == 0)
            delta = 1;
        int alpha = 1024;
        int radius = initRad_ * 64;
        int rad = radius / 64;
        // A radius of one moves no neighbour, as alterNeighbours' ranges are empty for it, so it
        // is dropped to 0 and the call is skipped.
        if (rad <= 1)
            rad = 0;
        setRadPower(alpha, rad);

        const int step = NeuQuantStep(pixels);

        qint64 p = 0;
        for (qint64 i = 0; i < samplePixels;) {
            // Sample p lies at row p / width, column p % width, three bytes a pixel; only BGR888
            // frames reach this way.
            const uint8_t *px = frame_.constScanLine(int(p / width)) + (p % width) * 3;
            // Scaled by 16 to the neurons' fixed point.
            const int b = px[0] << 4, g = px[1] << 4, r = px[2] << 4;
            // The biased winner moves by alpha / 1024 of the way, its neighbours within rad by
            // less.
            const int j = contest(b, g, r);
            alterSingle(alpha, j, b, g, r);
            if (rad)
                alterNeighbours(rad, j, b, g, r);
            // Frames of fewer pixels than the step wrap more than once.
            p = (p + step) % pixels;
            ++i;
            if (i % delta == 0) {
                alpha -= alpha / alphaDec;
                radius -= radius / 30;
                rad = radius / 64;
                if (rad <= 1)
                    rad = 0;
                setRadPower(alpha, rad);
            }
        }
    }

    // Rounds the neurons to colour levels, fills the palette in neuron order
    // and builds the green index for the search.
    void finish(TBgrTriple *palette)
    {
        // Neuron values go from sixteenths to levels, rounding to nearest: 4090 gives (4090 + 8)
        // >> 4 = 256, clamped to 255.
        for (int i = 0; i < n_; ++i)
            network_[i] = {blue_[i], green_[i], red_[i], 0};
        for (int i = 0; i < n_; ++i) {
            for (int c = 0; c < 3; ++c)
                network_[i][c] = std::min((network_[i][c] + 8) >> 4, 255);
            // Keeps the neuron's index, which is its palette index, since the sort below reorders
            // network_.
            network_[i][3] = i;
            palette[i] = TBgrTriple{uint8_t(network_[i][0]), uint8_t(network_[i][1]), uint8_t(network_[i][2])};
        }
        // Selection sort by green, which also builds netIndex_: each green held by neurons points
        // to the middle of their run, each missing green to the first neuron of the next larger
        // green. With greens 0, 0, 5, 5, 5: netIndex_[0] = 1, greens 1..4 give 2, netIndex_[5] = 3
        // and greens 6..255 give 4.
        int previousGreen = 0, startPos = 0;
        for (int i = 0; i < n_; ++i) {
            int smallPos = i, smallValue = network_[i][1];
            for (int j = i + 1; j < n_; ++j)
                if (network_[j][1] < smallValue) {
                    smallPos = j;
                    smallValue = network_[j][1];
                }
            if (smallPos != i)
                std::swap(network_[i], network_[smallPos]);
            if (smallValue != previousGreen) {
                netIndex_[previousGreen] = (startPos + i) / 2;
                for (int j = previousGreen + 1; j < smallValue; ++j)
                    netIndex_[j] = i;
                previousGreen = smallValue;
                startPos = i;
            }
        }
        netIndex_[previousGreen] = (startPos + n_ - 1) / 2;
        for (int j = previousGreen + 1; j < 256; ++j)
            netIndex_[j] = n_ - 1;
        // int16 copies for MeasureEightNeurons; entries past n_ keep the Padding value.
        for (int i = 0; i < n_; ++i) {
            sortedBlue_[i] = int16_t(network_[i][0]);
            sortedGreen_[i] = int16_t(network_[i][1]);
            sortedRed_[i] = int16_t(network_[i][2]);
        }
    }

    // The green-index walk: outwards from the first neuron of the colour's
    // green, up and down in turn, keeping the first neuron that is strictly
    // closer than all before it.
    int search(int b, int g, int r) const
    {
        // 1000 exceeds the largest city-block distance 3 * 255 = 765, so the first neuron visited
        // is always taken.
        int best = -1, bestDistance = 1000;
        // Neuron p, `greenDistance` away in green, taken when strictly closer.
        const auto consider = [&](const auto &p, int greenDistance) {
            // Green and blue alone often reach the best so far, which skips adding red.
            int distance = std::abs(greenDistance) + std::abs(p[0] - b);
            if (distance >= bestDistance)
                return;
            distance += std::abs(p[2] - r);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = p[3];
            }
        };
        // Starts at the colour's green entry and walks both ways; a side stops once its green
        // distance alone reaches the best, since greens rise with the index and nothing farther
        // out can be closer.
        int i = netIndex_[g], j = i - 1;
        while (i < n_ || j >= 0) {
            if (i < n_) {
                const auto &p = network_[i];
                if (p[1] - g >= bestDistance) {
                    i = n_;
                } else {
                    ++i;
                    consider(p, p[1] - g);
                }
            }
            if (j >= 0) {
                const auto &p = network_[j];
                if (g - p[1] >= bestDistance) {
                    j = -1;
                } else {
                    --j;
                    consider(p, g - p[1]);
                }
            }
        }
        // The original index of the winner, that is its palette index.
        return best;
    }

    // The same answer as search(), computed differently: the walk ends up
    // with the first neuron, in its visiting order, of those at the smallest
    // distance (a neuron it leaves out is never strictly closer, and one that
    // ties comes later in that order). So: the distances of blocks of eight
    // neurons outwards from the colour's green, each way until a block's
    // green alone is farther than the nearest so far (neither it nor any
    // block beyond can then reach or tie the nearest), then the first of the
    // nearest in walking order among the blocks done.
    int fastSearch(int b, int g, int r) const
    {
        // Only the entries from lo to hi are written; the final loop reads no others.
        alignas(16) std::array<int16_t, 256> distance;
        const int start = netIndex_[g];
        // Blocks are aligned to eight: start 13 gives lo = hi = 8, and the first block measured
        // upwards is 8..15.
        int lo = start & ~7, hi = lo; // the neurons whose distances are known
        int nearest = INT16_MAX;
        auto measure = [&](int i) {
            nearest = std::min(nearest, MeasureEightNeurons(sortedBlue_.data(), sortedGreen_.data(), sortedRed_.data(),
                                                            i, b, g, r, distance.data()));
        };
        // With lo at 0 no block lies below, so the downward walk starts finished.
        bool up = true, down = lo > 0;
        while (up || down) {
            // Greens rise with the index: a block's first (last) green bounds
            // the green distance of every neuron above (below) it.
            if (up && hi < 256 && sortedGreen_[hi] - g <= nearest) {
                measure(hi);
                hi += 8;
            } else {
                up = false;
            }
            if (down && lo > 0 && g - sortedGreen_[lo - 1] <= nearest) {
                lo -= 8;
                measure(lo);
            } else {
                down = false;
            }
        }
        // Walks outwards from start in the same up-then-down order as search(), so among equal
        // distances the same neuron wins.
        for (int i = start, j = start - 1; i < hi || j >= lo; ++i, --j) {
            if (i < hi && distance[i] == nearest)
                return network_[i][3];
            if (j >= lo && distance[j] == nearest)
                return network_[j][3];
        }
        return -1;
    }

    // The search through a direct-mapped cache: pictures repeat colours,
    // mostly close together.
    int cachedSearch(uint32_t key) const
    {
        // Allocated on first use: 65536 slots of key and index.
        if (cacheKeys_.empty()) {
            cacheKeys_.assign(size_t(1) << kCacheBits, 0);
            cacheValues_.assign(size_t(1) << kCacheBits, 0);
        }
        // The top kCacheBits bits of the product pick the slot; a different colour landing in the
        // same slot simply overwrites it.
        const uint32_t slot = (key * 2654435761u) >> (32 - kCacheBits);
        // Bit 24 tells a filled slot from an empty one, so black is cached too.
        if (cacheKeys_[slot] == (key | 0x1000000))
            return cacheValues_[slot];
        // The key holds blue in the low byte and red in the high one.
        const int index = fastSearch(key & 0xFF, (key >> 8) & 0xFF, key >> 16);
        cacheKeys_[slot] = key | 0x1000000;
        cacheValues_[slot] = uint8_t(index);
        return index;
    }

private:
    // Neighbour power falls with the square of the distance: with alpha 1024 and rad 4, i = 0
    // gives 262144 and i = 2 gives 1024 * 192 = 196608. Divided by move's scale of 262144 that is
    // a full step and three quarters of one.
    void setRadPower(int alpha, int rad)
    {
        for (int i = 0; i < rad; ++i)
            radPower_[i] = alpha * (((rad * rad - i * i) * 256) / (rad * rad));
    }

    // The neuron nearest to the colour and the one nearest after its bias
    // (the first of equals each), then every neuron's frequency and bias
    // move on, the nearest's towards being picked less.
    int contest(int b, int g, int r)
    {
        // The padded size is passed so the contest runs over whole groups of four.
        const TNeuronContest won = NeuronContest(blue_.data(), green_.data(), red_.data(), freq_.data(), bias_.data(),
                                                 int(freq_.size()), b, g, r);
        // Bias falls by 65536, one whole unit in the class's fixed point.
        freq_[won.nearest] += 64;
        bias_[won.nearest] -= 65536;
        return won.nearestBiased;
    }

    // Moves neuron i towards the colour by a / scale of the way.
    void move(int i, int a, int scale, int b, int g, int r)
    {
        // Integer steps truncate toward zero: blue 100 moving towards 0 with a = 512 and scale
        // 1024 gives 100 - 50 = 50.
        blue_[i] -= (blue_[i] - b) * a / scale;
        green_[i] -= (green_[i] - g) * a / scale;
        red_[i] -= (red_[i] - r) * a / scale;
    }

    void alterSingle(int alpha, int j, int b, int g, int r) { move(j, alpha, 1024, b, g, r); }

    // Neuron j ± d gets radPower_[d]; the exclusive bounds -1 and n_ keep padding neurons and
    // out-of-range indices untouched, and each side stops on its own at the net's edge.
    void alterNeighbours(int rad, int j, int b, int g, int r)
    {
        const int lo = std::max(j - rad, -1);
        const int hi = std::min(j + rad, n_);
        int k = j + 1, m = j - 1, d = 1;
        while (k < hi || m > lo) {
            const int a = radPower_[d++];
            if (k < hi)
                move(k++, a, 262144, b, g, r);
            if (m > lo)
                move(m--, a, 262144, b, g, r);
        }
    }

    static constexpr int kCacheBits = 16;
    // Read only by learn(), which TImgQuantizer's constructor runs while the frame is alive.
    const QImage &frame_;
    int n_, sampleFactor_, initRad_;
    // While learning: the neurons' colours, frequencies and biases, one
    // array each (padded to whole groups of four).
    static constexpr int kFarAway = 1 << 20;
    std::vector<int> blue_, green_, red_, freq_, bias_;
    std::vector<int> radPower_;
    std::vector<std::array<int, 4>> network_; // blue, green, red, index before the sort; once learnt
    // Per green level, the sorted neuron that searches start from; set by finish().
    std::array<int, 256> netIndex_{};
    // The sorted neurons' colours, padded far away so the padding never wins.
    alignas(16) std::array<int16_t, 256> sortedBlue_ = Padding();
    alignas(16) std::array<int16_t, 256> sortedGreen_ = Padding();
    alignas(16) std::array<int16_t, 256> sortedRed_ = Padding();
    static std::array<int16_t, 256> Padding()
    {
        std::array<int16_t, 256> a;
        a.fill(4000);
        return a;
    }
    mutable std::vector<uint32_t> cacheKeys_; // colour | 1 << 24 once filled
    mutable std::vector<uint8_t> cacheValues_;
};

// Median-cut style split of the 5-bit colour cube by variance.
class TImgQuantizer::BoxSplit {
public:
    // Each pixel counts once in its 5-bit cube cell and once in each axis histogram, axes in red,
    // green, blue order. E.g. r=200, g=100, b=8 lands in (25, 12, 1), cell 25 * 1024 + 12 * 32 + 1
    // = 25985.
    BoxSplit(const QImage &frame, int colorCount) : colorCount_(colorCount)
    {
        pixels_ = qint64(frame.width()) * frame.height();
        cube_.assign(32768, 0);
        lookup_.assign(32768, 0);
        Box first;
        for (int y = 0; y < frame.height(); ++y) {
            const uint8_t *p = frame.constScanLine(y);
            for (int x = 0; x < frame.width(); ++x, p += 3) {
                const int r = p[2] >> 3, g = p[1] >> 3, b = p[0] >> 3;
                ++first.histogram[0][r];
                ++first.histogram[1][g];
                ++first.histogram[2][b];
                ++cube_[r * 1024 + g * 32 + b];
            }
        }
        first.lower = {0, 0, 0};
        first.upper = {32, 32, 32};
        first.count = pixels_;
        statistics(first);
        boxes_.push_back(first);
    }

    // Splits until colorCount boxes exist or none can be split; returns the
    // number of boxes and fills that many palette entries.
    int run(TBgrTriple *palette)
    {
        // Always splits the box of largest variance, the earlier of equals; boxes of zero variance
        // are skipped, and split() sets that when it cannot cut, so the loop ends.
        while (int(boxes_.size()) < colorCount_) {
            int chosen = -1;
            double largest = 0;
            for (int i = 0; i < int(boxes_.size()); ++i)
                if (boxes_[i].variance > 0 && (chosen < 0 || boxes_[i].variance > largest)) {
                    chosen = i;
                    largest = boxes_[i].variance;
                }
            if (chosen < 0)
                break;
            split(chosen);
        }
        for (int i = 0; i < int(boxes_.size()); ++i) {
            const Box &box = boxes_[i];
            // Means are in 5-bit units and palette entries run blue, green, red: a red mean of
            // 12.6 becomes 13 * 8 = 104.
            palette[i] = TBgrTriple{uint8_t(int(std::nearbyint(box.mean[2])) * 8),
                                    uint8_t(int(std::nearbyint(box.mean[1])) * 8),
                                    uint8_t(int(std::nearbyint(box.mean[0])) * 8)};
            // Boxes do not overlap, and cells inside no box keep 0, which maps them to entry 0.
            for (int r = box.lower[0]; r < box.upper[0]; ++r)
                for (int g = box.lower[1]; g < box.upper[1]; ++g)
                    for (int b = box.lower[2]; b < box.upper[2]; ++b)
                        lookup_[r * 1024 + g * 32 + b] = uint8_t(i);
        }
        // May be fewer than colorCount when the boxes run out of variance.
        return int(boxes_.size());
    }

    // Drops each channel to 5 bits the same way the constructor binned the pixels.
    int indexOf(int r, int g, int b) const { return lookup_[(r >> 3) * 1024 + (g >> 3) * 32 + (b >> 3)]; }

private:
    // The score of an axis that cannot be split; split() takes only scores below it.
    static constexpr double kFailedScore = 17523.6;

    struct Box {
        double variance = 0;
        std::array<double, 3> mean{};
        qint64 count = 0;
        std::array<std::array<qint64, 32>, 3> histogram{};
        std::array<int, 3> lower{}, upper{};
    };

    // Per axis, the sum of squared deviations is sumSquares - mean² * count; the three are added
    // and divided by the frame's pixel count, so boxes holding more pixels weigh more. An empty
    // box keeps variance 0 and its old means.
    void statistics(Box &box) const
    {
        box.variance = 0;
        if (box.count == 0)
            return;
        for (int a = 0; a < 3; ++a) {
            double sum = 0, sumSquares = 0;
            for (int v = box.lower[a]; v < box.upper[a]; ++v) {
                sum += double(v) * box.histogram[a][v];
                sumSquares += double(v) * v * box.histogram[a][v];
            }
            box.mean[a] = sum / box.count;
            box.variance += sumSquares - box.mean[a] * box.mean[a] * box.count;
        }
        box.variance /= pixels_;
    }

    // Tries cut points from the rounded midpoint of lower bound and mean to that of mean and upper
    // bound. Each value v scores cumulative / (n - cumulative) * (m - accumulated)², with
    // accumulated the sum of v * h[v] / n from start through v; the highest wins, the first of
    // equals, and the lower half ends at it. False when the axis holds one value or a half would
    // be empty.
    bool splitAxis(const Box &box, int a, Box &lowerHalf, Box &upperHalf) const
    {
        const int lo = box.lower[a], hi = box.upper[a];
        if (lo + 1 == hi)
            return false;
        const double m = box.mean[a];
        const qint64 n = box.count;
        const int start = int(std::nearbyint((lo + m) / 2));
        const int end = std::min(int(std::nearbyint((m + hi) / 2)), hi - 1);
        qint64 cumulative = 0;
        for (int v = lo; v < start; ++v)
            cumulative += box.histogram[a][v];
        int best = start;
        qint64 leftCount = n;
        double bestScore = -1, accumulated = 0;
        for (int v = start; v <= end; ++v) {
            cumulative += box.histogram[a][v];
            // All pixels lie at or below v, so a cut here would leave the upper half empty.
            if (cumulative == n)
                break;
            accumulated += double(v) * box.histogram[a][v] / n;
            const double score = double(cumulative) / double(n - cumulative) * (m - accumulated) * (m - accumulated);
            if (score > bestScore) {
                best = v;
                leftCount = cumulative;
                bestScore = score;
            }
        }
        // When no candidate scored, best stays at start with every pixel on the left, and the
        // empty upper half fails below.
        lowerHalf = box;
        lowerHalf.count = leftCount;
        lowerHalf.upper[a] = best + 1;
        upperHalf = box;
        upperHalf.count = n - leftCount;
        upperHalf.lower[a] = best + 1;
        if (lowerHalf.count == 0 || upperHalf.count == 0)
            return false;

        // The lower half's histograms are rebuilt from the cube over its bounds, and the same
        // cells are taken out of the upper half's copy, so each pixel lands in exactly one half.
        for (auto &h : lowerHalf.histogram)
            h.fill(0);
        for (int r = lowerHalf.lower[0]; r < lowerHalf.upper[0]; ++r)
            for (int g = lowerHalf.lower[1]; g < lowerHalf.upper[1]; ++g)
                for (int b = lowerHalf.lower[2]; b < lowerHalf.upper[2]; ++b) {
                    const qint64 cell = cube_[r * 1024 + g * 32 + b];
                    if (!cell)
                        continue;
                    const int v[3] = {r, g, b};
                    for (int k = 0; k < 3; ++k) {
                        lowerHalf.histogram[k][v[k]] += cell;
                        upperHalf.histogram[k][v[k]] -= cell;
                    }
                }
        // Both halves shrink to the values their histograms actually hold, so later splits and the
        // lookup cover only occupied ranges.
        for (Box *half : {&lowerHalf, &upperHalf}) {
            for (int k = 0; k < 3; ++k) {
                int first = 32, last = 0;
                for (int v = 0; v < 32; ++v)
                    if (half->histogram[k][v]) {
                        first = std::min(first, v);
                        last = v;
                    }
                half->lower[k] = first;
                half->upper[k] = first == 32 ? 1 : last + 1;
            }
            statistics(*half);
        }
        return true;
    }

    void split(int index)
    {
        // A reference into boxes_: it is assigned before the push_back, which may move the
        // vector's storage.
        Box &box = boxes_[index];
        // Marking variance 0 keeps run() from choosing this box again.
        if (box.variance == 0 || box.count == 0) {
            box.variance = 0;
            return;
        }
        Box halves[3][2];
        double score[3];
        for (int a = 0; a < 3; ++a)
            score[a] = splitAxis(box, a, halves[a][0], halves[a][1])
                           ? halves[a][0].variance + halves[a][1].variance
                           : kFailedScore;
        // The lowest summed variance of the two halves wins, red before green before blue on ties;
        // if no axis could be split the box is marked done.
        int axis;
        if (score[0] < kFailedScore && score[0] <= score[1] && score[0] <= score[2])
            axis = 0;
        else if (score[1] < kFailedScore && score[1] <= score[0] && score[1] <= score[2])
            axis = 1;
        else if (score[2] < kFailedScore)
            axis = 2;
        else {
            box.variance = 0;
            return;
        }
        box = halves[axis][0];
        boxes_.push_back(halves[axis][1]);
    }

    int colorCount_;
    qint64 pixels_ = 0;
    std::vector<qint64> cube_;
    std::vector<uint8_t> lookup_;
    std::vector<Box> boxes_;
};

TImgQuantizer::TImgQuantizer(const QImage &frame, TBgrTriple *palette, int colorCount)
    : colorCount_(colorCount)
{
    const bool trueColour = frame.format() == QImage::Format_BGR888;
    // The frame's table is copied whole; only the first min(colorCount, table size) entries reach
    // the palette, while IndexOf searches the whole table.
    if (frame.format() == QImage::Format_Indexed8) {
        way_ = Way::FramePalette;
        const QList<QRgb> table = frame.colorTable();
        for (QRgb c : table)
            framePalette_.push_back(TBgrTriple{uint8_t(qBlue(c)), uint8_t(qGreen(c)), uint8_t(qRed(c))});
        for (int i = 0; i < std::min<int>(colorCount, int(framePalette_.size())); ++i)
            palette[i] = framePalette_[i];
        return;
    }
    // Any format other than BGR888 and Indexed8 lands here too. Level i is the whole part of 256 /
    // count * i: 4 colours give 0, 64, 128, 192.
    if (!trueColour || IsGrey24(frame)) {
        way_ = Way::GreyRamp;
        for (int i = 0; i < colorCount; ++i) {
            const auto level = uint8_t(int(256.0 / colorCount * i));
            palette[i] = TBgrTriple{level, level, level};
        }
        return;
    }
    // Kept only when the frame's colours fit; otherwise the partly filled set is dropped.
    auto exact = std::make_unique<ExactColors>();
    if (exact->collect(frame, colorCount)) {
        way_ = Way::ExactColors;
        std::copy(exact->colors().begin(), exact->colors().end(), palette);
        exact_ = std::move(exact);
        return;
    }
    const int method = QuantizerMethodSetting.load();
    // -1 picks the box split below 128 colours; 0 and any value other than 1 or -1 pick NeuQuant.
    const bool boxSplit = method == 1 || (method == -1 && colorCount < 128);
    if (boxSplit) {
        way_ = Way::BoxSplit;
        boxSplit_ = std::make_unique<BoxSplit>(frame, colorCount);
        boxSplit_->run(palette);
    } else {
        way_ = Way::NeuQuant;
        const qint64 pixels = qint64(frame.width()) * frame.height();
        // The net has one neuron per palette entry, so finish() fills all colorCount of them.
        neuQuant_ = std::make_unique<NeuQuant>(frame, colorCount,
                                               NeuQuantSampleFactor(pixels, NeuQuantQualitySetting.load()));
        neuQuant_->learn();
        neuQuant_->finish(palette);
    }
}

TImgQuantizer::~TImgQuantizer() = default;

int TImgQuantizer::IndexOf(TBgrTriple colour) const
{
    switch (way_) {
    case Way::ExactColors:
        // Same key layout as Key().
        return exact_->indexOf(uint32_t(colour.b) | uint32_t(colour.g) << 8 | uint32_t(colour.r) << 16);
    case Way::GreyRamp:
        // Only red is read, the ramp being grey: red 200 with 4 colours gives index 3, level 192.
        return colour.r * colorCount_ / 256;
    case Way::NeuQuant:
        // The plain walk; MapRow uses the cached fastSearch, which gives the same neuron.
        return neuQuant_->search(colour.b, colour.g, colour.r);
    case Way::BoxSplit:
        return boxSplit_->indexOf(colour.r, colour.g, colour.b);
    case Way::FramePalette:
        break;
    }
    // A colour missing from the table gives the table's size.
    const auto it = std::find(framePalette_.begin(), framePalette_.end(), colour);
    return int(it - framePalette_.begin());
}

// bgr holds three bytes per pixel; each way casts its index to a byte.
void TImgQuantizer::MapRow(const uint8_t *bgr, int count, uint8_t *indices) const
{
    switch (way_) {
    case Way::ExactColors:
        for (int x = 0; x < count; ++x, bgr += 3)
            indices[x] = uint8_t(exact_->indexOf(Key(bgr)));
        return;
    case Way::GreyRamp:
        for (int x = 0; x < count; ++x, bgr += 3)
            indices[x] = uint8_t(bgr[2] * colorCount_ / 256);
        return;
    case Way::NeuQuant:
        for (int x = 0; x < count; ++x, bgr += 3)
            indices[x] = uint8_t(neuQuant_->cachedSearch(Key(bgr)));
        return;
    case Way::BoxSplit:
        // BoxSplit's indexOf takes red, green, blue, so the bytes are passed in reverse.
        for (int x = 0; x < count; ++x, bgr += 3)
            indices[x] = uint8_t(boxSplit_->indexOf(bgr[2], bgr[1], bgr[0]));
        return;
    case Way::FramePalette:
        for (int x = 0; x < count; ++x, bgr += 3)
            indices[x] = uint8_t(IndexOf(TBgrTriple{bgr[0], bgr[1], bgr[2]}));
        return;
    }
}
