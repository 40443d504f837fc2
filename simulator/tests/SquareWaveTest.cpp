// The square wave as known truth for the program's measurements: its duty cycle and its straight
// edges of a set 10-90 % time, centred on the ideal switching instants, in the generator's values and
// in the samples the unit delivers through the port.
#include <algorithm>
#include <cmath>
#include <string>

#include "Options.h"
#include "Signals.h"
#include "SimHarness.h"

namespace vireo::sim::test {

namespace {

constexpr double TEN_TO_NINETY = 0.8;  // of the whole step, between the 10 % and 90 % points

// The square wave as its settings define it, written as a user states it: straight edges through
// 10 % and 90 % of the step `rise` apart, their middles at the switching instants (rising at 0,
// falling `duty` percent of the period later), flat at +-amplitude between them.
double SquareTruth(double amplitude, double duty, double rise, double period, double t) {
    double s = t - period * std::floor(t / period);
    const double fall = duty / 100.0 * period;
    // Measured from the middle of the low part, where neither edge reaches.
    if (s > (fall + period) / 2.0) s -= period;
    auto edge = [rise](double x) {
        if (rise == 0.0) return x >= 0.0 ? 1.0 : -1.0;
        return std::clamp(2.0 * TEN_TO_NINETY * x / rise, -1.0, 1.0);
    };
    return amplitude * std::min(edge(s), edge(fall - s));
}

Signal Parsed(const std::string& options, int input = CHANNEL_A) {
    std::string error;
    std::optional<OptionList> list = ParseOptions(options, error);
    EXPECT_TRUE(list) << options << ": " << error;
    UnitConfig config = DefaultConfig();
    if (list) ApplyOptions(*list, config);
    return InputSignal(config, input);
}

}  // namespace

// Every value at the instants a measurement looks at: the mid-level crossings, the 10 % and 90 %
// points, the ends of the edges, and the duty and mean over a period. An edge too long for the
// frequency and duty is the longest that fits, with its crossings and duty in place.
TEST(SimSquareWave, EdgesAreStraightAndCentredOnTheSwitchingInstants) {
    struct Row {
        const char* options;
        double tenToNinety;  // the 10-90 % time generated, seconds
    };
    const Row rows[] = {
        {"a=square,a.freq=1k,a.amp=2.5,a.offset=1,a.duty=30,a.rise=2u", 2e-6},
        {"a=square,a.freq=20k,a.amp=1,a.offset=-0.5,a.duty=10,a.rise=500n,a.phase=90", 500e-9},
        {"a=square,a.freq=10,a.amp=3,a.duty=90,a.rise=50u,a.phase=-720", 50e-6},
        {"a=square,a.freq=1M,a.amp=0.2,a.duty=50,a.rise=10n", 10e-9},
        {"a=square,a.duty=1,a.rise=2n,a.freq=1G", 0.8 * 0.01e-9},  // clamped by the 10 ps high part
        {"a=square,a.freq=1k,a.duty=30,a.rise=1m", 0.8 * 0.3e-3},  // clamped by the high part
        {"a=square,a.freq=1k,a.duty=90,a.rise=1", 0.8 * 0.1e-3},   // clamped by the low part
        {"a=cal,a.duty=25,a.rise=20u", 20e-6},                     // the generator's cal signal, changed
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.options);
        const Signal signal = Parsed(row.options);
        const double period = 1.0 / signal.frequency;
        const double a = signal.amplitude, mid = signal.offset, rise = row.tenToNinety;
        const double tolerance = 1e-9 * a;
        EXPECT_NEAR(SquareEdgeSeconds(signal), rise / TEN_TO_NINETY, 1e-12 * rise);
        // The third rising crossing after time 0, and the falling one after it.
        const double up = (3.0 - signal.phase / 360.0) * period;
        const double down = up + signal.duty / 100.0 * period;
        for (double crossing : {up, down}) {
            const double sign = crossing == up ? 1.0 : -1.0;
            SCOPED_TRACE(crossing == up ? "rising" : "falling");
            EXPECT_NEAR(CleanVolts(signal, crossing), mid, tolerance);
            EXPECT_NEAR(CleanVolts(signal, crossing - rise / 2.0), mid - sign * TEN_TO_NINETY * a, tolerance);
            EXPECT_NEAR(CleanVolts(signal, crossing + rise / 2.0), mid + sign * TEN_TO_NINETY * a, tolerance);
            EXPECT_NEAR(CleanVolts(signal, crossing + rise / 4.0), mid + sign * TEN_TO_NINETY / 2.0 * a,
                        tolerance);
            // The whole step takes rise / 0.8 (when clamped, the top is reached only there).
            const double end = rise / TEN_TO_NINETY / 2.0;
            EXPECT_NEAR(CleanVolts(signal, crossing + end), mid + sign * a, tolerance);
            EXPECT_NEAR(CleanVolts(signal, crossing - end), mid - sign * a, tolerance);
        }
        // Duty at the mid level and the mean, over one period in fine steps.
        constexpr int STEPS = 100'000;
        int above = 0;
        double sum = 0.0, lowest = mid, highest = mid;
        for (int k = 0; k < STEPS; ++k) {
            const double volts = CleanVolts(signal, up + (k + 0.5) * period / STEPS);
            above += volts > mid;
            sum += volts;
            lowest = std::min(lowest, volts);
            highest = std::max(highest, volts);
        }
        EXPECT_NEAR(100.0 * above / STEPS, signal.duty, 2.0 * 100.0 / STEPS);
        EXPECT_NEAR(sum / STEPS, DcVolts(signal), 1e-6 * a);
        EXPECT_NEAR(DcVolts(signal), mid + a * (2.0 * signal.duty / 100.0 - 1.0), tolerance);
        EXPECT_LE(highest, mid + a + tolerance);
        EXPECT_GE(lowest, mid - a - tolerance);
    }
}

// At its defaults a square wave is today's ideal one, value for value, and so are the calibration
// pin and the external input of the default unit; the calibration pin keeps them whatever the
// generator's square was set to.
TEST(SimSquareWave, DefaultsKeepTheIdealSquare) {
    const Signal defaults = Parsed("a=square,a.freq=3.3k,a.amp=1.7,a.offset=0.3,a.phase=12");
    const Signal calByWaveform = Parsed("a=square,a.duty=20,a.rise=1u,a=cal");
    const Signal calByProbe = Parsed("a=square,a.duty=20,a.rise=1u,a.probe=cal");
    const Signal external = DefaultConfig().signals[EXTERNAL_INPUT];
    for (const Signal* signal : {&defaults, &calByWaveform, &calByProbe, &external}) {
        EXPECT_EQ(signal->duty, 50.0);
        EXPECT_EQ(signal->rise, 0.0);
        EXPECT_EQ(DcVolts(*signal), signal->offset);
        for (int k = 0; k < 10'000; ++k) {
            const double t = k * 0.37e-6;
            double turns = signal->frequency * t + signal->phase / 360.0;
            turns -= std::floor(turns);
            ASSERT_EQ(CleanVolts(*signal, t),
                      signal->offset + (turns < 0.5 ? signal->amplitude : -signal->amplitude))
                << "at " << t << " s";
        }
    }
    EXPECT_EQ(calByWaveform, calByProbe);
}

// Through the port: the samples of a square of 30 % duty with 2 us edges, AC coupled (which removes
// its true mean), from a record that starts at a mid-level crossing of channel A, or of the external
// input, whose square has its own duty and edges.
TEST(SimSquareWave, CapturedSamplesFollowTheDutyAndEdges) {
    // 20 kHz at 10 us/div, 0.2 us a sample: two periods in the overview, ten samples on an edge.
    constexpr double PERIOD = 50e-6, SAMPLE = 0.2e-6;
    struct Row {
        const char* name;
        const char* options;
        int32_t coupling, source, slope, level;
        double amplitude, duty, rise;
        double shift;       // volts the front end adds: the offset on DC, minus the mean on AC
        double startShare;  // of the period after channel A's rising crossing, where the record starts
    };
    const Row rows[] = {
        // The trigger compares with the trace less its mean. AC coupled, the trace swings from -1.5 V
        // to 3.5 V about its mean: its middle is 1 V above it.
        {"CH1 rising, AC", "a=square,a.freq=20k,a.amp=2.5,a.duty=30,a.rise=2u", AC, SOURCE_CH1, 2,
         CENTRE + 32, 2.5, 30, 2e-6, 1.0, 0.0},
        // A mean of 0.5 V + 0.5 V above the offset: the middle 0.5 V below it.
        {"CH1 falling, DC", "a=square,a.freq=20k,a.amp=1.25,a.offset=0.5,a.duty=70,a.rise=3u", DC, SOURCE_CH1,
         1, CENTRE - 16, 1.25, 70, 3e-6, 0.5, 0.7},
        // The external input at 32 counts a volt less its mean: from -0.5 V to 1.5 V, middle 0.5 V.
        {"EXT falling",
         "a=square,a.freq=20k,a.amp=2,a.duty=25,a.rise=1u,ext=square,ext.freq=20k,ext.duty=25,ext.rise=1u",
         DC, SOURCE_EXT, 1, CENTRE + 16, 2.0, 25, 1e-6, 0.0, 0.25},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SimPort port(std::string("ideal,") + row.options);
        ScriptedPc pc(port.handle);
        pc.answers.inputA = GAIN_1V + row.coupling + row.source;
        pc.answers.slope = row.slope;
        pc.answers.triggerLevel = row.level;
        pc.SetChannelMode(1);
        pc.Pass();
        ASSERT_TRUE(pc.RunUntilBlocks(2, 10));
        const std::vector<int32_t>& samples = pc.Last().samples;
        int mismatches = 0;
        for (int i = 0; i < OVERVIEW; ++i) {
            const double t = row.startShare * PERIOD + i * SAMPLE;
            const double volts = SquareTruth(row.amplitude, row.duty, row.rise, PERIOD, t) + row.shift;
            const int32_t expected =
                static_cast<int32_t>(std::floor(CENTRE + COUNTS_PER_DIVISION * volts + 0.5));
            if (std::abs(samples[i] - expected) > 1 && ++mismatches <= 3)
                ADD_FAILURE() << "sample " << i << ": " << samples[i] << ", expected " << expected;
        }
        EXPECT_EQ(mismatches, 0);
    }
}

// A pulse of 1 % duty is 2.5 samples wide at 10 us/div; a unit waiting for it in NORM mode finds
// it on every capture, wherever it stands in the period when the unit starts to look.
TEST(SimSquareWave, ANarrowPulseTriggersEveryCapture) {
    for (const char* phase : {"0", "4.5", "123.4", "-271"}) {
        SCOPED_TRACE(std::string("phase ") + phase);
        // 2.5 V on AC coupling: the trace lies from 0.05 V below its mean to 4.95 V above, middle 2.45 V.
        SimPort port(std::string("ideal,a=square,a.freq=20k,a.amp=2.5,a.duty=1,a.phase=") + phase);
        ScriptedPc pc(port.handle);
        pc.answers.inputA = GAIN_2V + AC + SOURCE_CH1;
        pc.answers.triggerLevel = CENTRE + 39;
        pc.triggerMode = TriggerMode::Norm;
        pc.SetChannelMode(1);
        pc.Pass();
        ASSERT_TRUE(pc.RunUntilBlocks(10, 100));
        EXPECT_EQ(SimModule::Get().Statistic("forced_captures"), 0.0);
        const int32_t high = CENTRE + static_cast<int32_t>(16 * 4.95 + 0.5);
        for (const Block& block : pc.blocks) {
            const auto pulseSamples =
                std::count(block.samples.begin(), block.samples.begin() + OVERVIEW, high);
            EXPECT_TRUE(pulseSamples >= 4 && pulseSamples <= 6)
                << pulseSamples << ": two pulses of 2.5 samples";
            EXPECT_EQ(block.samples[0], high) << "the record starts at the pulse";
        }
    }
}

}  // namespace vireo::sim::test
