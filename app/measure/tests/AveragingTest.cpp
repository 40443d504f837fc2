// "Average N captures": exact sums over the last N blocks, starting over on a change, inactive where
// it does not apply, the data path untouched when off, and the noise it takes off a sine.
#include <cmath>
#include <random>
#include <vector>

#include "StateFixture.h"
#include "display/SampleConversion.h"
#include "measure/Averaging.h"
#include "measure/Measurements.h"

namespace vireo::test {

namespace {

constexpr double PI = 3.14159265358979323846;

class AveragingTest : public StateTest {
protected:
    void SetUp() override {
        StateTest::SetUp();
        s.timebaseIndex = 16;
        s.channelMode = MODE_AB;
        s.voltsDivA = s.voltsDivB = 6;
    }
    void TearDown() override { averaging.SetCount(AVERAGING_OFF); }

    // Loads a block as a capture does, and hands it to `averager`.
    void Capture(CaptureAverager& averager, const std::function<int32_t(int channel, int i)>& sample) {
        for (int i = 0; i < RAW_BUFFER_SIZE; ++i) {
            s.rawSamplesA[static_cast<size_t>(i)] = sample(0, i);
            s.rawSamplesB[static_cast<size_t>(i)] = sample(1, i);
        }
        averager.Add(s);
    }
};

}  // namespace

TEST_F(AveragingTest, SumsAreExactOverTheLastNBlocks) {
    CaptureAverager averager;
    EXPECT_FALSE(averager.SetCount(3));  // only the menu's counts
    EXPECT_FALSE(averager.SetCount(512));
    ASSERT_TRUE(averager.SetCount(8));
    std::mt19937 random(17);
    std::uniform_int_distribution<int32_t> byte(0, 255);
    std::vector<RawBuffer> blocksA, blocksB;
    for (int block = 0; block < 1000; ++block) {
        Capture(averager, [&](int, int) { return byte(random); });
        blocksA.push_back(s.rawSamplesA);
        blocksB.push_back(s.rawSamplesB);
        if (block != 2 && block != 999) continue;
        // Checked while the ring fills and after many turns of it: no drift.
        const size_t held = std::min<size_t>(blocksA.size(), 8);
        ASSERT_EQ(averager.Blocks(), static_cast<int32_t>(held));
        for (int i = 0; i < AVERAGED_ENTRIES; ++i) {
            int32_t sumA = 0, sumB = 0;
            for (size_t k = blocksA.size() - held; k < blocksA.size(); ++k)
                sumA += blocksA[k][static_cast<size_t>(i)], sumB += blocksB[k][static_cast<size_t>(i)];
            ASSERT_EQ(averager.Sum(0, i), sumA) << "entry " << i;
            ASSERT_EQ(averager.Sum(1, i), sumB) << "entry " << i;
            ASSERT_EQ(averager.Rounded(0)[static_cast<size_t>(i)],
                      (2 * sumA + int32_t(held)) / (2 * int32_t(held)));
        }
        // Entries beyond the block load are the last block's as loaded.
        EXPECT_EQ(averager.Rounded(0)[RAW_BUFFER_SIZE - 1], s.rawSamplesA[RAW_BUFFER_SIZE - 1]);
    }
}

TEST_F(AveragingTest, StartsOverAndStandsOnlyForItsOwnBlocks) {
    CaptureAverager averager;
    ASSERT_TRUE(averager.SetCount(4));
    for (int k = 0; k < 3; ++k) Capture(averager, [](int, int) { return 100; });
    ASSERT_EQ(averager.Blocks(), 3);
    EXPECT_TRUE(averager.Active(s));

    s.voltsDivA = 5;  // a setting change: the next capture starts over
    EXPECT_FALSE(averager.Active(s));
    Capture(averager, [](int, int) { return 140; });
    EXPECT_EQ(averager.Blocks(), 1);
    EXPECT_EQ(averager.Rounded(0)[0], 140);
    s.positionB += 4;
    Capture(averager, [](int, int) { return 150; });
    EXPECT_EQ(averager.Blocks(), 1);

    // Samples written by something else (a loaded file) show as they are.
    s.rawSamplesA[10] = 7;
    EXPECT_FALSE(averager.Active(s));

    // A new count starts over.
    Capture(averager, [](int, int) { return 150; });
    ASSERT_TRUE(averager.SetCount(16));
    EXPECT_EQ(averager.Blocks(), 0);
    EXPECT_FALSE(averager.Active(s));

    // Not in roll mode, not in X-Y.
    for (auto change : {+[](InstrumentState& t) { t.timebaseIndex = FIRST_ROLL_TIMEBASE; },
                        +[](InstrumentState& t) { t.channelMode = MODE_XY, t.xyMode = 1; }}) {
        InstrumentState saved = s;
        change(s);
        Capture(averager, [](int, int) { return 90; });
        EXPECT_EQ(averager.Blocks(), 0);
        EXPECT_FALSE(averager.Active(s));
        s = saved;
    }
}

TEST_F(AveragingTest, OffLeavesTheDataPathUntouched) {
    std::mt19937 random(23);
    std::uniform_int_distribution<int32_t> byte(0, 255);
    for (auto& v : s.rawSamplesA) v = byte(random);
    for (auto& v : s.rawSamplesB) v = byte(random);
    CorrectSamples();
    const RawBuffer plainA = correctedA, plainB = correctedB;
    const Sweep plain = SweepOf(s);

    // Off, the program's averager takes nothing and changes nothing.
    ASSERT_TRUE(averaging.SetCount(AVERAGING_OFF));
    averaging.Add(s);
    EXPECT_EQ(averaging.Blocks(), 0);
    CorrectSamples();
    EXPECT_EQ(correctedA, plainA);
    EXPECT_EQ(correctedB, plainB);
    EXPECT_EQ(SweepOf(s).a.levels, plain.a.levels);

    // On, with one block taken, the screens draw that block exactly as before ...
    ASSERT_TRUE(averaging.SetCount(4));
    averaging.Add(s);
    CorrectSamples();
    EXPECT_EQ(correctedA, plainA);
    EXPECT_EQ(correctedB, plainB);
    // ... and with a second block, the rounded average of both.
    const RawBuffer first = s.rawSamplesA;
    for (auto& v : s.rawSamplesA) v = byte(random);
    averaging.Add(s);
    CorrectSamples();
    for (int i = 0; i < 1000; ++i) {
        const size_t k = static_cast<size_t>(i);
        ASSERT_EQ(correctedA[k],
                  CorrectSample((first[k] + s.rawSamplesA[k] + 1) / 2, s.positionA, s.groundA));
    }
    // The measurements read the average with its fraction.
    const Sweep averaged = SweepOf(s);
    EXPECT_NEAR(averaged.a.levels[3], (first[3] + s.rawSamplesA[3]) / 2.0 * (1 + 2.0 * s.positionA / 10000),
                1e-9);
}

// Averaging N captures of a sine in noise takes the noise down by about the square root of N, to
// well below one count: resolution beyond the converter's 8 bits.
TEST_F(AveragingTest, NoiseFallsWithTheSquareRootOfN) {
    std::mt19937 random(29);
    std::normal_distribution<double> noise(0.0, 6.0);  // counts
    auto truth = [](int i) { return 127.0 + 60.0 * std::sin(2 * PI * i / 125.0 + 0.3); };
    double firstError = 0.0;
    for (int32_t n : {1, 4, 16, 64, 256}) {
        SCOPED_TRACE(n);
        CaptureAverager averager;
        ASSERT_TRUE(averager.SetCount(n == 1 ? 2 : n));
        const int blocks = n == 1 ? 1 : n;
        for (int block = 0; block < blocks; ++block)
            Capture(averager, [&](int, int i) {
                return static_cast<int32_t>(std::clamp(std::lround(truth(i) + noise(random)), 0L, 255L));
            });
        double squares = 0.0;
        for (int i = 0; i < SAMPLES_PER_SCREEN; ++i) squares += std::pow(averager.Level(0, i) - truth(i), 2);
        const double error = std::sqrt(squares / SAMPLES_PER_SCREEN);
        if (n == 1) firstError = error;
        EXPECT_NEAR(firstError / error, std::sqrt(n), 0.2 * std::sqrt(n));
    }
    EXPECT_LT(firstError / 16, 0.5);  // 256 captures: under half a count
}

}  // namespace vireo::test
