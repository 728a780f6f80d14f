#include "gif/NeuronScan.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

namespace {

// A learning state: colour levels times 16 with some far away padding,
// frequencies, and biases of both signs (a neuron that won often has a
// negative one, whose unsigned shift is huge).
struct Neurons {
    std::vector<int> blue, green, red, freq, bias;
};

[[maybe_unused]] Neurons RandomNeurons(int count, std::mt19937 &random)
{
    Neurons n;
    for (auto *channel : {&n.blue, &n.green, &n.red, &n.freq, &n.bias})
        channel->resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        const bool padding = random() % 9 == 0;
        n.blue[size_t(i)] = padding ? 1 << 20 : int(random() % 4081);
        n.green[size_t(i)] = padding ? 1 << 20 : int(random() % 4081);
        n.red[size_t(i)] = padding ? 1 << 20 : int(random() % 4081);
        n.freq[size_t(i)] = int(random() % 70000);
        n.bias[size_t(i)] = int(random() % (1 << 25)) - (1 << 24);
    }
    return n;
}

} // namespace

// Both forms of the learning contest, round after round on the same state:
// the same winners and the same frequencies and biases after each. Twin
// neurons in different lanes make ties, which the first must win.
TEST(NeuronScanForms, ContestGivesTheSameWinnersAndState)
{
#if !defined(__SSE2__)
    GTEST_SKIP() << "no vector form on this processor";
#else
    std::mt19937 random(3);
    for (const int count : {4, 8, 12, 64, 256}) {
        Neurons plain = RandomNeurons(count, random);
        for (int i = count / 2; i < count; ++i) // twins of the first half
            if (random() % 2) {
                const auto twin = size_t(random() % size_t(count / 2 + 1));
                plain.blue[size_t(i)] = plain.blue[twin];
                plain.green[size_t(i)] = plain.green[twin];
                plain.red[size_t(i)] = plain.red[twin];
                plain.bias[size_t(i)] = plain.bias[twin];
            }
        Neurons vector = plain;
        for (int round = 0; round < 200; ++round) {
            int b, g, r;
            if (round % 3 == 0) { // a neuron's own colour: a distance of 0, tied by its twins
                const auto i = size_t(random() % size_t(count));
                b = plain.blue[i] & 4095;
                g = plain.green[i] & 4095;
                r = plain.red[i] & 4095;
            } else {
                const int extremes[] = {0, 4080, int(random() % 4081)};
                b = extremes[random() % 3];
                g = extremes[random() % 3];
                r = extremes[random() % 3];
            }
            const TNeuronContest a = NeuronContestPlain(plain.blue.data(), plain.green.data(), plain.red.data(),
                                                        plain.freq.data(), plain.bias.data(), count, b, g, r);
            const TNeuronContest v = NeuronContestSse2(vector.blue.data(), vector.green.data(), vector.red.data(),
                                                       vector.freq.data(), vector.bias.data(), count, b, g, r);
            ASSERT_EQ(v.nearest, a.nearest) << count << " neurons, round " << round;
            ASSERT_EQ(v.nearestBiased, a.nearestBiased) << count << " neurons, round " << round;
            ASSERT_EQ(vector.freq, plain.freq) << count << " neurons, round " << round;
            ASSERT_EQ(vector.bias, plain.bias) << count << " neurons, round " << round;
            // The winner moves on as the quantizer moves it, so later rounds start apart.
            for (Neurons *n : {&plain, &vector}) {
                n->freq[size_t(a.nearest)] += 64;
                n->bias[size_t(a.nearest)] -= 65536;
            }
        }
    }
#endif
}

// Both forms of the search's block of eight distances, for every block of a
// sorted palette padded far away, and colours at the ends of the range.
TEST(NeuronScanForms, EightDistancesAgreeForEveryBlock)
{
#if !defined(__SSE2__)
    GTEST_SKIP() << "no vector form on this processor";
#else
    std::mt19937 random(8);
    alignas(16) std::array<int16_t, 256> blue, green, red;
    for (size_t i = 0; i < 256; ++i) {
        const bool padding = i >= 250;
        blue[i] = int16_t(padding ? 4000 : i % 3 == 0 ? 255 * (i % 2) : random() % 256);
        green[i] = int16_t(padding ? 4000 : i);
        red[i] = int16_t(padding ? 4000 : random() % 256);
    }
    const int levels[] = {0, 1, 128, 254, 255};
    for (int at = 0; at < 256; at += 8)
        for (const int b : levels)
            for (const int g : levels)
                for (const int r : levels) {
                    alignas(16) std::array<int16_t, 256> plain{}, vector{};
                    const int least = MeasureEightNeuronsPlain(blue.data(), green.data(), red.data(), at, b, g, r,
                                                               plain.data());
                    ASSERT_EQ(MeasureEightNeuronsSse2(blue.data(), green.data(), red.data(), at, b, g, r,
                                                      vector.data()),
                              least)
                        << "block " << at << " for " << b << "," << g << "," << r;
                    ASSERT_EQ(vector, plain) << "block " << at << " for " << b << "," << g << "," << r;
                }
#endif
}
