// The sweep in volts and the measurements taken from it, on crafted samples.
#include <cmath>
#include <random>
#include <string>

#include "StateFixture.h"
#include "measure/Measurements.h"

namespace vireo::test {

namespace {

constexpr double PI = 3.14159265358979323846;
// One division of 1 ms holds 50 samples, hence 1 ms / 50 = 20 us.
constexpr double SAMPLE_TIME = 20e-6;  // 1 ms/div: 50 samples per division

// A channel at the centre position, 1 V/div, 1:1, whose levels are `level`(i).
template <typename Level>
ChannelSweep Channel(Level level) {
    // Levels are rounded to whole counts like those of a converter, so results can differ from the
    // ideal waveform by a fraction of a count. The clipped flag is not set here; a test that needs
    // it sets it itself.
    ChannelSweep channel;
    channel.shown = true;
    channel.position = CENTRE_LEVEL;
    channel.voltsPerDiv = 1.0;
    for (int i = 0; i < SAMPLES_PER_SCREEN; ++i)
        channel.levels[static_cast<size_t>(i)] = static_cast<int32_t>(std::lround(level(i)));
    return channel;
}

// Amplitude and noise are in counts, the period in samples. The fixed seed gives the same noise on
// every run, spread evenly over plus and minus `noise` counts.
ChannelSweep Sine(double amplitude, double periodSamples, double noise = 0.0) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> spread(-noise, noise);
    return Channel(
        [&](int i) { return 127 + amplitude * std::sin(2 * PI * i / periodSamples) + spread(random); });
}

constexpr double COUNT = 1.0 / COUNTS_PER_DIVISION;  // one count in volts at 1 V/div

}  // namespace

class SweepTest : public StateTest {};

TEST_F(SweepTest, IsWhatTheScreenShowsInVolts) {
    struct Case {
        const char* name;
        int32_t timebase, channelMode, groundA, probe;
        // Filling both buffers alike leaves the choice between them to the timebase. The expected
        // level tells which path was taken: 100 becomes 103 in a block but stays 100 in roll.
        int32_t captured;  // every raw and roll sample of channel A
        int32_t level;     // what the screen draws for it
        double sampleTime;
        bool clipped;
    };
    const Case cases[] = {
        // Part of the display's position scaling: 200 at position 127 is drawn at 205.
        {"block, corrected", 16, MODE_A, 0, 1, 200, 205, 1e-3 / 50, false},
        {"block at the ceiling", 16, MODE_AB, 0, 1, 255, 256, 1e-3 / 50, true},
        {"block at the floor", 16, MODE_ADD, 0, 1, 0, 0, 1e-3 / 50, true},
        {"grounded block: flat at the marker", 16, MODE_A, 1, 1, 255, 127, 1e-3 / 50, false},
        {"fastest timebase: 100 MS/s", 0, MODE_A, 0, 10, 100, 103, 1e-8, false},
        {"roll: the samples as read, 10:1", 26, MODE_A, 1, 10, 100, 100, 2.0 / 50, false},
        {"roll at the ceiling", 30, MODE_A, 0, 1, 255, 255, 60.0 / 50, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The state is kept from one case to the next, so every field that a case varies is set
        // again here.
        s.timebaseIndex = c.timebase;
        s.channelMode = c.channelMode;
        s.groundA = c.groundA;
        s.probeFactor = c.probe;
        s.voltsDivA = 6;  // 1 V/div
        s.rawSamplesA.fill(c.captured);
        s.rollSamplesA.fill(c.captured);
        s.rawSamplesB.fill(CENTRE_LEVEL);
        s.rollSamplesB.fill(CENTRE_LEVEL);
        const Sweep sweep = SweepOf(s);
        EXPECT_EQ(sweep.roll, c.timebase >= FIRST_ROLL_TIMEBASE);
        EXPECT_NEAR(sweep.sampleTime, c.sampleTime, c.sampleTime * 1e-12);
        ASSERT_TRUE(sweep.a.shown);
        // Channel B is expected for MODE_AB and MODE_ADD, as the sum needs both channels.
        EXPECT_EQ(sweep.b.shown, c.channelMode != MODE_A);
        EXPECT_EQ(sweep.a.clipped, c.clipped);
        EXPECT_EQ(sweep.a.levels[0], c.level);
        // The input is constant, so the first sample and sample 499 must agree.
        EXPECT_EQ(sweep.a.levels[499], c.level);
        // Volts from the input's 0 V, which the calibration leaves on the marker in converter counts,
        // a count worth 1.0254 / 32 of a division; a block's levels carry the display's scaling, a
        // grounded block is 0 V.
        const double k = 1 + 2 * 127 / 10000.0;
        // Grounding flattens a block only. The roll case with groundA at 1 still expects its
        // samples as read.
        const bool flat = c.groundA == 1 && !sweep.roll;
        // For the block at 200 the level is 205, and 205 - 127 x 1.0254 = 74.77 counts, or 2.34 V.
        // For the roll at 100 with a 10:1 probe, (100 - 127) x 1.0254 = -27.69 counts, times 10 /
        // 32 gives -8.65 V.
        const double counts = flat ? 0.0 : sweep.roll ? (c.captured - 127) * k : c.level - 127 * k;
        EXPECT_NEAR(sweep.a.Volts(sweep.a.levels[0]), counts * c.probe / 32, 1e-12);
    }
    s.channelMode = MODE_B;
    EXPECT_FALSE(SweepOf(s).a.shown);
}

TEST(MeasurementsTest, PeriodicSignals) {
    struct Case {
        const char* name;
        ChannelSweep channel;
        double period;                       // samples
        double maximum, minimum, mean, rms;  // volts at 1 V/div from the centre
    };
    // The amplitude of the sines, 60 counts, in volts.
    const double a = 60 * COUNT;
    // The square holds 180 for 30 samples, then 100 for 30. From 127 that is +53 and -27 counts,
    // so the mean is 13 and the RMS is the root of (2809 + 729) / 2, about 42.1 counts. A maximum
    // of 0 marks a case whose peaks are not checked.
    const Case cases[] = {
        {"sine, 20 periods", Sine(60, 25), 25, a, -a, 0, a / std::sqrt(2.0)},
        // Two and a half periods: only whole periods enter mean and RMS.
        {"sine, 2.5 periods", Sine(60, 200), 200, a, -a, 0, a / std::sqrt(2.0)},
        {"sine in noise of 8 counts", Sine(60, 40, 8), 40, 0, 0, 0, a / std::sqrt(2.0)},
        {"square from 100 to 180", Channel([](int i) { return (i / 30) % 2 ? 100 : 180; }), 60, 53 * COUNT,
         -27 * COUNT, 13 * COUNT, std::sqrt((53.0 * 53 + 27 * 27) / 2) * COUNT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChannelMeasurements m = MeasureChannel(c.channel, SAMPLE_TIME);
        ASSERT_TRUE(m.periodic);
        // Half a percent of 25 samples is an eighth of a sample, so counting whole samples between
        // two crossings would not be exact enough in general.
        EXPECT_NEAR(m.period, c.period * SAMPLE_TIME, c.period * SAMPLE_TIME * 0.005);
        EXPECT_NEAR(m.frequency, 1 / (c.period * SAMPLE_TIME), 0.005 / (c.period * SAMPLE_TIME));
        // Noise can push the peaks up to 8 counts past the sine, far more than the tolerance of
        // one count. Mean and RMS average it out and are still checked.
        if (c.maximum != 0) {
            EXPECT_NEAR(m.maximum, c.maximum, COUNT);
            EXPECT_NEAR(m.minimum, c.minimum, COUNT);
            // Both extremes may be off by a count, and in opposite directions, hence twice the
            // tolerance.
            EXPECT_NEAR(m.peakToPeak, c.maximum - c.minimum, 2 * COUNT);
        }
        EXPECT_NEAR(m.mean, c.mean, COUNT);
        EXPECT_NEAR(m.rms, c.rms, COUNT);
        EXPECT_FALSE(m.clipped);
    }
}

TEST(MeasurementsTest, NoFrequencyWithoutTwoEvenCrossings) {
    std::mt19937 random(3);
    std::normal_distribution<double> gaussian(127, 20);
    struct Case {
        const char* name;
        ChannelSweep channel;
        const char* reason;  // of frequency and period
    };
    // The noise is drawn once, while this array is built, so the measurement and the sums below
    // see the same samples. The ripple repeats every 4 samples but is too small to count as a
    // signal. The sine of 700 samples does not complete a period on the screen.
    const Case cases[] = {
        {"flat", Channel([](int) { return 140; }), NO_VALUE_TEXT},
        {"ripple of three counts", Channel([](int i) { return 127 + i % 4; }), NO_VALUE_TEXT},
        {"one step up", Channel([](int i) { return i < 250 ? 60 : 200; }), BELOW_ONE_PERIOD_TEXT},
        {"one period's rise and fall", Channel([](int i) { return 127 + 80 * std::sin(2 * PI * i / 700); }),
         BELOW_ONE_PERIOD_TEXT},
        {"noise", Channel([&](int) { return gaussian(random); }), NO_VALUE_TEXT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChannelMeasurements m = MeasureChannel(c.channel, SAMPLE_TIME);
        EXPECT_FALSE(m.periodic);
        const auto texts = MeasurementTexts(m);
        // Frequency and period have to give the same reason: a signal that is there but too long
        // for the screen reads differently from one without any usable period.
        EXPECT_EQ(texts[static_cast<size_t>(Quantity::Frequency)], c.reason);
        EXPECT_EQ(texts[static_cast<size_t>(Quantity::Period)], c.reason);
        // Mean and RMS then cover the whole sweep.
        double sum = 0, squares = 0;
        for (double level : c.channel.levels) {
            sum += (level - 127) * COUNT;
            squares += (level - 127) * COUNT * (level - 127) * COUNT;
        }
        // The reference sums use the levels after rounding to counts, so only floating point error
        // remains and the tolerance can be tight.
        EXPECT_NEAR(m.mean, sum / SAMPLES_PER_SCREEN, 1e-9);
        EXPECT_NEAR(m.rms, std::sqrt(squares / SAMPLES_PER_SCREEN), 1e-9);
    }
}

TEST(MeasurementsTest, ReadoutTexts) {
    ChannelSweep channel = Sine(60, 25);
    channel.voltsPerDiv = 0.5;
    channel.probeFactor = 10;
    // A sample takes 1 us / 50 x 10 = 0.2 us, so 25 samples last 5 us and the frequency is 200
    // kHz.
    ChannelMeasurements m = MeasureChannel(channel, 1e-6 / 50 * 10);  // 25 samples = 5 us
    // Frequency and period stay as measured. The other readings are replaced by fixed values, so
    // that their texts depend on the formatting alone.
    auto set = [&](Quantity q, Reading reading) { m.readings[static_cast<size_t>(q)] = reading; };
    set(Quantity::Maximum, Reading::Of(9.375));
    set(Quantity::Minimum, Reading::Of(-9.375));
    set(Quantity::PeakToPeak, Reading::Of(18.75));
    set(Quantity::Mean, Reading::Of(-0.0004));
    set(Quantity::Rms, Reading::Of(0.25));
    set(Quantity::Amplitude, Reading::Of(0.0));
    set(Quantity::RiseTime, Reading::Below(60e-9));
    set(Quantity::FallTime, Reading::Of(1.5e-6));
    set(Quantity::PositiveWidth, Reading::Without(BELOW_ONE_PERIOD_TEXT));
    set(Quantity::NegativeWidth, Reading::Without(NO_VALUE_TEXT));
    set(Quantity::DutyCycle, Reading::Of(30.04));
    set(Quantity::Overshoot, Reading::Of(0.0));
    // The order is that of Quantity, with peak to peak ahead of maximum and minimum, not the order
    // of the calls above. Volts below 1 V read in mV with one decimal, so -0.0004 gives "-0.4 mV".
    const std::array<std::string, QUANTITY_COUNT> expected = {"200.00 KHz",
                                                              "5.00 uS",
                                                              "18.75 V",
                                                              "9.38 V",
                                                              "-9.38 V",
                                                              "-0.4 mV",
                                                              "250.0 mV",
                                                              "0.0 mV",
                                                              "< 60.0 nS",
                                                              "1.50 uS",
                                                              BELOW_ONE_PERIOD_TEXT,
                                                              NO_VALUE_TEXT,
                                                              "30.0 %",
                                                              "0.0 %"};
    EXPECT_EQ(MeasurementTexts(m), expected);

    // Fewer than two whole periods on screen: frequency and period are marked.
    Reading few = Reading::Of(500.0);
    // The flag only adds the "~"; the value and its unit are formatted as usual.
    few.fewPeriods = true;
    EXPECT_EQ(ReadingText(Unit::Hertz, few), "~500.00 Hz");
    EXPECT_EQ(ReadingText(Unit::Degrees, Reading::Of(-45.04)), "-45.0\u00b0");

    // A value that its unit's text would round up to the next unit's edge reads in that unit.
    const struct {
        Unit unit;
        double value;
        const char* text;
    } edges[] = {{Unit::Hertz, 999.9991, "1.00 KHz"},       {Unit::Hertz, 999.99, "999.99 Hz"},
                 {Unit::Hertz, 999999.0, "1.00 MHz"},       {Unit::Seconds, 999.99999e-6, "1.00 mS"},
                 {Unit::Seconds, 0.99999999e-6, "1.00 uS"}, {Unit::Volts, -0.99997, "-1.00 V"}};
    // The unit has to be chosen after rounding. 999.9991 Hz with two decimals would read 1000.00
    // Hz and so becomes "1.00 KHz", while 999.99 Hz stays. -0.99997 V is -999.97 mV, which one
    // decimal rounds to -1000.0 mV, so it reads "-1.00 V".
    for (const auto& e : edges) EXPECT_EQ(ReadingText(e.unit, Reading::Of(e.value)), e.text) << e.value;

    // The same signal beyond the converter's range.
    channel.clipped = true;
    // Measured anew from the channel, so the readings set by hand on `m` play no part. The samples
    // are the same; only the flag differs.
    const auto clipped = MeasurementTexts(MeasureChannel(channel, 1e-6 / 50 * 10));
    EXPECT_EQ(clipped[0], "200.00 KHz");  // the crossings still time the signal
    EXPECT_EQ(clipped[1], "5.00 uS");
    // Everything after frequency and period depends on the true levels, including the times and
    // the duty cycle, so none of it may show a value.
    for (size_t q = static_cast<size_t>(Quantity::PeakToPeak); q < QUANTITY_COUNT; ++q)
        EXPECT_EQ(clipped[q], CLIPPED_TEXT) << QUANTITY_CAPTIONS[q];

    EXPECT_EQ(SignedVoltageText(0.0), "0.0 mV");
    EXPECT_EQ(SignedVoltageText(-0.00001), "0.0 mV");  // no sign on a zero
    EXPECT_EQ(SignedVoltageText(-1.5), "-1.50 V");
}

TEST(MeasurementsTest, UpdatesAtMostTenTimesASecond) {
    UpdatePacer pacer;
    // Nothing has been updated yet, so the first update is due at once.
    EXPECT_TRUE(pacer.Due(5.0));
    pacer.Updated(5.0);
    EXPECT_FALSE(pacer.Due(5.04));
    // The next update is due 0.1 s after the last, at 5.1, which leaves 5.1 - 5.04 = 0.06 s.
    EXPECT_NEAR(pacer.Wait(5.04), 0.06, 1e-12);
    // The edge itself counts as due. In doubles 5.1 - 5.0 comes out slightly below 0.1, so
    // comparing that difference with 0.1 would fail here, whereas 5.0 + 0.1 compares equal to 5.1.
    EXPECT_TRUE(pacer.Due(5.1));
    EXPECT_EQ(pacer.Wait(5.1), 0.0);
    // Without this rule the next update would wait until the clock reached 5.1 again, 1.1 s later.
    EXPECT_TRUE(pacer.Due(4.0));  // a clock that went back does not stall the window
}

}  // namespace vireo::test
