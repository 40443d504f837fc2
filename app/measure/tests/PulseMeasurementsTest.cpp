// The pulse quantities, delay and phase, the sum and difference, and roll traces that are not yet
// full, measured on crafted samples of known truth, quantised as the converter quantises them.
#include <cmath>
#include <functional>
#include <random>
#include <string>

#include "StateFixture.h"
#include "measure/Measurements.h"

namespace vireo::test {

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double SAMPLE_TIME = 20e-6;                // 1 ms/div: 50 samples per division
constexpr double COUNT = 1.0 / COUNTS_PER_DIVISION;  // one count in volts at 1 V/div

// A channel at the centre position, 1 V/div, 1:1, whose levels are level(i) rounded to counts.
ChannelSweep Channel(const std::function<double(int)>& level) {
    ChannelSweep channel;
    channel.shown = true;
    channel.position = CENTRE_LEVEL;
    channel.voltsPerDiv = 1.0;
    for (int i = 0; i < SAMPLES_PER_SCREEN; ++i)
        channel.levels[static_cast<size_t>(i)] = std::clamp(std::round(level(i)), 0.0, 255.0);
    return channel;
}

// A pulse train from `base` to `top` (counts): `period` samples, high for `duty` of it (between
// the 50 % crossings), linear edges of `rise` samples from 10 % to 90 %, the first rising 50 %
// crossing at `start`. `overshoot` (share of the amplitude) rides on the first samples of each top.
struct Pulse {
    double period = 50, duty = 0.5, rise = 0, start = 10.3;
    double base = 87, top = 167;
    double overshoot = 0;
    double noise = 0;  // counts, uniform

    double Level(double t) const {
        double phase = std::fmod(t - start, period);
        if (phase < 0) phase += period;
        const double ramp = rise / 0.8;  // 0 to 100 %
        const double high = duty * period;
        // The share of the amplitude `x` samples after a rising 50 % crossing.
        auto edge = [&](double x) {
            return ramp > 0 ? std::clamp(0.5 + x / ramp, 0.0, 1.0) : x >= 0 ? 1.0 : 0.0;
        };
        double share;
        if (phase < high / 2)
            share = edge(phase);
        else if (phase < high + (period - high) / 2)
            share = ramp > 0 ? edge(high - phase) : phase < high;
        else
            share = edge(phase - period);
        if (phase < high && phase >= ramp / 2 && phase < ramp / 2 + 3) share += overshoot;
        return base + share * (top - base);
    }
    ChannelSweep Sweep(unsigned seed = 5) const {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> spread(-noise, noise);
        return Channel([&](int i) { return Level(i) + (noise > 0 ? spread(random) : 0.0); });
    }
};

const Reading& Of(const ChannelMeasurements& m, Quantity q) {
    return m.readings[static_cast<size_t>(q)];
}

std::string Text(const ChannelMeasurements& m, Quantity q) {
    return ReadingText(UnitOf(q), Of(m, q));
}

}  // namespace

// Tolerances the sampling allows: frequency within 0.1 % with ten periods or more, edge times
// within 5 % and a sample interval, widths within a sample, duty within one percentage point.
TEST(PulseMeasurementsTest, KnownPulsesWithinTolerance) {
    struct Case {
        const char* name;
        Pulse pulse;
        bool riseResolved;  // at least three sample intervals
    };
    auto pulse = [](double period, double duty, double rise, double noise = 0) {
        Pulse p;
        p.period = period, p.duty = duty, p.rise = rise, p.noise = noise;
        return p;
    };
    const Case cases[] = {
        {"square, 50 %, ideal edges", pulse(50, 0.5, 0), false},
        {"10 % duty, ideal edges", pulse(50, 0.1, 0), false},
        {"90 % duty, edges of 2 samples", pulse(50, 0.9, 2), false},
        {"30 % duty, edges of 5 samples", pulse(100, 0.3, 5), true},
        {"50 %, edges of 12 samples", pulse(125, 0.5, 12), true},
        {"10 % duty, edges of 4 samples", pulse(125, 0.1, 4), true},
        {"90 % duty, edges of 10 samples", pulse(250, 0.9, 10), true},
        {"50 %, edges of 50 samples", pulse(250, 0.5, 50), true},
        {"30 %, edges of 8 samples, noise of 3 counts", pulse(100, 0.3, 8, 3), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Pulse& p = c.pulse;
        const ChannelMeasurements m = MeasureChannel(p.Sweep(), SAMPLE_TIME);
        const double periods = SAMPLES_PER_SCREEN / p.period;
        ASSERT_TRUE(Of(m, Quantity::Frequency).HasValue());
        const double frequency = 1 / (p.period * SAMPLE_TIME);
        EXPECT_NEAR(Of(m, Quantity::Frequency).value, frequency, frequency * (periods >= 10 ? 0.001 : 0.005));
        EXPECT_EQ(Of(m, Quantity::Frequency).fewPeriods, periods < 3);  // 2.x periods: two whole ones
        EXPECT_NEAR(Of(m, Quantity::DutyCycle).value, p.duty * 100, 1.0);
        EXPECT_NEAR(Of(m, Quantity::PositiveWidth).value, p.duty * p.period * SAMPLE_TIME, SAMPLE_TIME);
        EXPECT_NEAR(Of(m, Quantity::NegativeWidth).value, (1 - p.duty) * p.period * SAMPLE_TIME, SAMPLE_TIME);
        EXPECT_NEAR(Of(m, Quantity::Amplitude).value, (p.top - p.base) * COUNT, 1.01 * COUNT);
        EXPECT_NEAR(Of(m, Quantity::Overshoot).value, 0.0, p.noise > 0 ? 6.0 : 0.5);
        for (Quantity edge : {Quantity::RiseTime, Quantity::FallTime}) {
            const Reading& r = Of(m, edge);
            if (c.riseResolved) {
                ASSERT_TRUE(r.HasValue()) << Text(m, edge);
                EXPECT_NEAR(r.value, p.rise * SAMPLE_TIME, 0.05 * p.rise * SAMPLE_TIME + SAMPLE_TIME);
            } else {
                EXPECT_EQ(Text(m, edge), "< 60.00 uS");  // three sample intervals
            }
        }
    }
}

TEST(PulseMeasurementsTest, OvershootIsAboveTheTopNotPartOfTheAmplitude) {
    Pulse p;
    p.period = 100, p.duty = 0.5, p.rise = 4, p.overshoot = 0.1;
    const ChannelMeasurements m = MeasureChannel(p.Sweep(), SAMPLE_TIME);
    EXPECT_NEAR(Of(m, Quantity::Amplitude).value, 80 * COUNT, COUNT);
    EXPECT_NEAR(Of(m, Quantity::PeakToPeak).value, 88 * COUNT, COUNT);
    EXPECT_NEAR(Of(m, Quantity::Overshoot).value, 10.0, 1.5);
}

TEST(PulseMeasurementsTest, ReadingsWithoutValueSayWhy) {
    std::mt19937 random(11);
    std::normal_distribution<double> gaussian(127, 20);
    Pulse single;
    single.period = 1000, single.duty = 0.2, single.rise = 6, single.start = 100;  // one pulse
    Pulse oneAndAHalf;
    oneAndAHalf.period = 300, oneAndAHalf.start = 20;  // rising at 20, 320; falling at 170, 470
    ChannelSweep clipped = Pulse().Sweep();
    clipped.clipped = true;
    struct Case {
        const char* name;
        ChannelSweep channel;
        std::vector<std::pair<Quantity, std::string>> texts;
    };
    const Case cases[] = {
        {"DC",
         Channel([](int) { return 150.0; }),
         {{Quantity::Frequency, NO_VALUE_TEXT},
          {Quantity::RiseTime, NO_VALUE_TEXT},
          {Quantity::DutyCycle, NO_VALUE_TEXT},
          {Quantity::Overshoot, NO_VALUE_TEXT},
          {Quantity::Amplitude, "0.0 mV"},
          {Quantity::Mean, "718.8 mV"}}},
        {"noise only",
         Channel([&](int) { return gaussian(random); }),
         {{Quantity::Frequency, NO_VALUE_TEXT},
          {Quantity::RiseTime, NO_VALUE_TEXT},
          {Quantity::PositiveWidth, NO_VALUE_TEXT}}},
        {"one pulse",
         single.Sweep(),
         {{Quantity::Frequency, BELOW_ONE_PERIOD_TEXT},
          {Quantity::Period, BELOW_ONE_PERIOD_TEXT},
          {Quantity::DutyCycle, BELOW_ONE_PERIOD_TEXT},
          {Quantity::NegativeWidth, BELOW_ONE_PERIOD_TEXT},
          {Quantity::PositiveWidth, "4.00 mS"},
          {Quantity::RiseTime, "120.00 uS"},
          {Quantity::FallTime, "120.00 uS"}}},
        {"one and a half periods",
         oneAndAHalf.Sweep(),
         {{Quantity::Frequency, "~166.67 Hz"},
          {Quantity::Period, "~6.00 mS"},
          {Quantity::DutyCycle, "50.0 %"}}},
        {"clipped",
         clipped,
         {{Quantity::Frequency, "1.00 KHz"},
          {Quantity::Amplitude, CLIPPED_TEXT},
          {Quantity::RiseTime, CLIPPED_TEXT},
          {Quantity::DutyCycle, CLIPPED_TEXT},
          {Quantity::Overshoot, CLIPPED_TEXT}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChannelMeasurements m = MeasureChannel(c.channel, SAMPLE_TIME);
        for (const auto& [quantity, text] : c.texts)
            EXPECT_EQ(Text(m, quantity), text) << QUANTITY_CAPTIONS[static_cast<size_t>(quantity)];
    }
}

class PairMeasurementsTest : public StateTest {
protected:
    // Both channels of a sweep at 1 V/div.
    Sweep Both(const ChannelSweep& a, const ChannelSweep& b, int32_t mode = MODE_AB) {
        Sweep sweep;
        sweep.sampleTime = SAMPLE_TIME;
        sweep.channelMode = mode;
        sweep.a = a;
        sweep.b = b;
        return sweep;
    }
};

TEST_F(PairMeasurementsTest, DelayAndPhaseOfKnownShifts) {
    const double period = 80;  // samples: 6.25 periods on screen
    for (double degrees : {-170.0, -90.0, -30.0, -2.0, 0.0, 2.0, 45.0, 120.0, 170.0}) {
        SCOPED_TRACE(degrees);
        const double shift = degrees / 360 * period;  // B later by this many samples
        auto sine = [&](double lag) {
            return Channel([=](int i) { return 127 + 70 * std::sin(2 * PI * (i - lag) / period + 0.4); });
        };
        Pulse square;
        square.period = period, square.rise = 6;
        Pulse delayed = square;
        delayed.start += shift;
        for (const Sweep& sweep : {Both(sine(0), sine(shift)), Both(square.Sweep(), delayed.Sweep())}) {
            const Measurements m = Measure(sweep);
            ASSERT_TRUE(m[PairQuantity::Phase].HasValue());
            EXPECT_NEAR(m[PairQuantity::Phase].value, degrees, 2.0);
            const double delay = (shift < 0 ? shift + period : shift) * SAMPLE_TIME;
            // Near a whole period the delay may read either side of it.
            EXPECT_NEAR(std::fmod(m[PairQuantity::Delay].value + SAMPLE_TIME, period * SAMPLE_TIME),
                        std::fmod(delay + SAMPLE_TIME, period * SAMPLE_TIME), 0.01 * period * SAMPLE_TIME);
            // B less than half a sample before A is no delay, never a whole period less a hair.
            if (shift > -0.5 && shift <= 0) EXPECT_LT(m[PairQuantity::Delay].value, SAMPLE_TIME);
        }
    }
}

TEST_F(PairMeasurementsTest, WithoutBothChannelsOrWholePeriods) {
    const ChannelSweep sine = Channel([](int i) { return 127 + 70 * std::sin(2 * PI * i / 100); });
    ChannelSweep off;
    Pulse single;
    single.period = 2000, single.start = 100;
    Pulse singleLater = single;
    singleLater.start = 130;
    ChannelSweep clipped = sine;
    clipped.clipped = true;
    struct Case {
        const char* name;
        Sweep sweep;
        std::array<std::string, PAIR_QUANTITY_COUNT> texts;
    };
    const Case cases[] = {
        {"no CH.B", Both(sine, off), {NO_CHANNEL_B_TEXT, NO_CHANNEL_B_TEXT}},
        {"no CH.A", Both(off, sine), {NO_CHANNEL_A_TEXT, NO_CHANNEL_A_TEXT}},
        {"B flat", Both(sine, Channel([](int) { return 127.0; })), {NO_VALUE_TEXT, NO_VALUE_TEXT}},
        {"B clipped", Both(sine, clipped), {CLIPPED_TEXT, CLIPPED_TEXT}},
        {"one edge each", Both(single.Sweep(), singleLater.Sweep()), {"600.00 uS", BELOW_ONE_PERIOD_TEXT}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PairTexts(Measure(c.sweep)), c.texts);
    }
}

TEST_F(PairMeasurementsTest, AddAndSubMeasureWhatTheScreenShows) {
    // A: a sine of 2 V at 1 V/div; B: 0.5 V DC at 0.5 V/div.
    ChannelSweep a = Channel([](int i) { return 127 + 64 * std::sin(2 * PI * i / 50); });
    ChannelSweep b = Channel([](int) { return 127 + 32.0; });
    b.voltsPerDiv = 0.5;
    struct Case {
        int32_t mode;
        const char* caption;
        double maximum, minimum;
    };
    for (const Case& c : {Case{MODE_ADD, "A+B", 2.5, -1.5}, Case{MODE_SUB, "A\u2212B", 1.5, -2.5}}) {
        SCOPED_TRACE(c.caption);
        const Measurements m = Measure(Both(a, b, c.mode));
        const std::vector<MeasuredColumn> columns = ShownColumns(m);
        ASSERT_EQ(columns.size(), 1u);
        EXPECT_EQ(columns[0].kind, TraceKind::Combined);
        EXPECT_STREQ(columns[0].caption, c.caption);
        const ChannelMeasurements& shown = TraceOf(m, columns[0].kind);
        EXPECT_NEAR(shown[Quantity::Maximum].value, c.maximum, COUNT);
        EXPECT_NEAR(shown[Quantity::Minimum].value, c.minimum, COUNT);
        EXPECT_NEAR(shown[Quantity::Frequency].value, 1 / (50 * SAMPLE_TIME), 1.0);
    }
    const std::vector<MeasuredColumn> both = ShownColumns(Measure(Both(a, b)));
    ASSERT_EQ(both.size(), 2u);
    EXPECT_STREQ(both[0].caption, "CH.A");
    EXPECT_STREQ(both[1].caption, "CH.B");
}

class RollMeasurementsTest : public StateTest {};

TEST_F(RollMeasurementsTest, SlotsNotYetReadAreNoSamples) {
    // 1.5 V DC at 2 s/div and 0.5 V/div, 3 s after the trace started: 75 of the 500 entries read.
    s.timebaseIndex = 26;
    s.channelMode = MODE_A;
    s.voltsDivA = 5;
    ASSERT_DOUBLE_EQ(s.voltsPerDivTable[5], 0.5);
    s.rollSamplesA.fill(CENTRE_LEVEL);  // as a new trace starts
    const int32_t read = 75;
    for (int i = ROLL_LENGTH - read; i < ROLL_LENGTH; ++i) s.rollSamplesA[static_cast<size_t>(i)] = 127 + 96;
    s.rollEmptyA = ROLL_LENGTH - read;
    const Sweep sweep = SweepOf(s);
    EXPECT_EQ(sweep.a.first, ROLL_LENGTH - read);
    const ChannelMeasurements m = Measure(sweep).a;
    const double recorded = sweep.a.Volts(127 + 96);  // 1.5 V above the marker
    ASSERT_GT(recorded, 1.4);
    for (Quantity q : {Quantity::Minimum, Quantity::Maximum, Quantity::Mean, Quantity::Rms})
        EXPECT_NEAR(m[q].value, recorded, 1e-9) << QUANTITY_CAPTIONS[static_cast<size_t>(q)];

    // Nothing read yet: nothing to measure.
    s.rollEmptyA = ROLL_LENGTH;
    const ChannelMeasurements none = Measure(SweepOf(s)).a;
    EXPECT_TRUE(none.shown);
    for (const std::string& text : MeasurementTexts(none)) EXPECT_EQ(text, NO_VALUE_TEXT);

    // A full trace (or a loaded recording) is measured whole.
    s.rollEmptyA = 0;
    const Sweep full = SweepOf(s);
    EXPECT_NEAR(Measure(full).a[Quantity::Minimum].value, full.a.Volts(CENTRE_LEVEL), 1e-9);
}

}  // namespace vireo::test
