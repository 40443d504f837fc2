// Known truth through the real capture path: the program on the simulated instrument captures
// signals whose parameters are known exactly (the generator's own frequency, duty, edge time, phase
// and volts), and the measurements of what it captured are checked against them within what the
// instrument can honestly meet at its 8 bits and its sample spacing. All rows run in one program
// start: the signals change through the simulator's control function, and each row waits for fresh
// captures at its settings.
//
// The unit is `ideal` (no hidden errors, no converter noise) with the trims of an ideal unit
// stored, so that the timings are the generator's alone. The volts of such a unit under these trims
// read 1 + 2 x 127 / 10000 of the input: the gain calibration trims a unit to against the display's
// corrected levels, which an ideal unit is not trimmed to (see MeasurementsSimTest).
//
// Tolerances, with Ts the sample interval (20 us at 1 ms/div):
// - frequency within 0.1 % with at least 10 periods on screen, 0.5 % with 2 to 10; under two whole
//   periods it is marked "~" (within 2 %), under one it reads "< 1 period". The crossings are
//   interpolated to a small part of Ts; the error shrinks with the time they span.
// - rise and fall within 5 % + Ts: interpolating between samples on either side of a corner of
//   the edge lengthens it by up to one interval. A true edge that even so stays under 3 Ts reads as
//   the bound "< 3 Ts", and no number.
// - duty within 1 % with at least 100 samples a period: with ideal edges each mid-level crossing
//   lies anywhere between two samples, so a width is only known to one sample.
// - phase within 2 deg and delay within the same share of the period, at 50 samples a period.
// - volts within one count (a 32nd of a division) of the input times the unit's reading gain.
#include <cmath>
#include <numbers>
#include <optional>
#include <string>

#include "SimScopeFixture.h"
#include "WindowTestMain.h"
#include "measure/Averaging.h"
#include "measure/Cursors.h"
#include "measure/Measurements.h"
#include "measure/Sweep.h"
#include "ui/MainWindow.h"
#include "ui/ScreenWidget.h"

namespace vireo::test {

namespace {

// A unit without errors; the trims of a stored calibration are those of an ideal unit.
const std::vector<int32_t> CALIBRATED = {127, 127, 127, 127, 127, 127, 127, 127, 1};

constexpr int32_t ONE_MS_PER_DIV = 16;  // 20 us per sample, 10 ms on screen
constexpr int32_t ONE_VOLT_PER_DIV = 6;
constexpr double SAMPLE_TIME = 20e-6;
constexpr double COUNT = 1.0 / 32;  // one count's worth of volts at 1 V/div
constexpr double READING_GAIN = 1 + 2 * 127 / 10000.0;

constexpr double FREQUENCY_TOLERANCE_MANY = 0.001;  // >= 10 periods on screen
constexpr double FREQUENCY_TOLERANCE_FEW = 0.005;   // 2 to 10 periods
constexpr double FREQUENCY_TOLERANCE_MARKED = 0.02;
constexpr double EDGE_SHARE = 0.05;
constexpr double DUTY_TOLERANCE = 1.0;  // percent of the period
constexpr double PHASE_TOLERANCE = 2.0;
constexpr double RESOLVED_SAMPLES = 3.0;

// Every generator setting a row may change, back to the defaults, so that rows do not inherit.
const std::string RESET_A = "a.offset=0,a.noise=0,a.phase=0,a.duty=50,a.rise=0,";
const std::string RESET_B = "b.offset=0,b.noise=0,b.phase=0,b.duty=50,b.rise=0,";

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// A square wave's command: `duty` percent, 10-90 % edges of `riseSamples` sample intervals.
std::string Square(double hertz, double amplitude, double duty, double riseSamples) {
    return "a=square,a.freq=" + Number(hertz) + ",a.amp=" + Number(amplitude) + ",a.duty=" + Number(duty) +
           ",a.rise=" + Number(riseSamples * SAMPLE_TIME);
}

// The readout of a time the sampling cannot resolve at 1 ms/div.
std::string UnresolvedText() {
    return UPPER_BOUND_PREFIX + TimeText(RESOLVED_SAMPLES * SAMPLE_TIME);
}

std::string Text(const ChannelMeasurements& m, Quantity q) {
    return MeasurementTexts(m)[static_cast<size_t>(q)];
}

// The difference of two angles, folded into -180..180.
double AngleDifference(double a, double b) {
    double d = std::fmod(a - b, 360.0);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}

struct Row {
    const char* name = "";
    std::string signal{};  // channel A's generator
    // The frequency and the periods of it on screen; none: no frequency, `noFrequency` says why.
    std::optional<double> frequency{};
    double periods = 0;
    const char* noFrequency = NO_VALUE_TEXT;
    // The 10-90 % edge time in sample intervals, for rise and fall alike; none: not checked.
    std::optional<double> edgeSamples{};
    std::optional<double> duty{};  // percent
    // The input's volts; none: not checked.
    std::optional<double> mean{}, maximum{}, minimum{};
    bool clipped = false;
    // Without edges, what the pulse readings say.
    const char* noPulse = nullptr;
};

}  // namespace

class KnownTruthSimTest : public SimScopeTest {
protected:
    void TearDown() override {
        averaging.SetCount(AVERAGING_OFF);
        SimScopeTest::TearDown();
    }

    // The program on the ideal unit, at 1 ms/div and 1 V/div, DC coupled, channel A alone.
    void StartIdeal() {
        WriteConfig(CALIBRATED);
        Start("ideal,seed=5");
        s.timebaseIndex = s.timebaseB = ONE_MS_PER_DIV;
        s.voltsDivA = s.voltsDivB = ONE_VOLT_PER_DIV;
        s.couplingA = s.couplingB = COUPLING_DC;
        s.groundA = s.groundB = 0;
        s.showA = 1;
        s.showB = 0;
        s.mathAdd = s.mathSub = s.xyMode = 0;
        Settle();
    }

    // Sets the generators and waits for captures of the new signals.
    void Generate(const std::string& command) {
        ASSERT_TRUE(simulator(command)) << command;
        Settle();
        ASSERT_DOUBLE_EQ(SweepOf(s).sampleTime, SAMPLE_TIME);
    }

    static void CheckRow(const Row& row, const ChannelMeasurements& a) {
        ASSERT_TRUE(a.shown);
        EXPECT_EQ(a.clipped, row.clipped);

        // Frequency and period.
        const std::string frequencyText = Text(a, Quantity::Frequency);
        if (!row.frequency) {
            EXPECT_EQ(frequencyText, row.noFrequency);
            EXPECT_EQ(Text(a, Quantity::Period), row.noFrequency);
        } else if (row.periods < 1) {
            EXPECT_EQ(frequencyText, BELOW_ONE_PERIOD_TEXT);
        } else {
            const double share = row.periods >= 10  ? FREQUENCY_TOLERANCE_MANY
                                 : row.periods >= 2 ? FREQUENCY_TOLERANCE_FEW
                                                    : FREQUENCY_TOLERANCE_MARKED;
            const Reading& frequency = a[Quantity::Frequency];
            ASSERT_TRUE(frequency.HasValue()) << frequencyText;
            EXPECT_NEAR(frequency.value, *row.frequency, share * *row.frequency);
            EXPECT_NEAR(a[Quantity::Period].value, 1 / *row.frequency, share / *row.frequency);
            // Under two periods on screen the frequency is marked, from three on never. In
            // between it depends on where the crossings fall: the mark says fewer than two whole
            // periods lie between crossings of the same direction, and the trigger's own crossing
            // at the first sample is no crossing seen.
            const bool marked = frequencyText.rfind(FEW_PERIODS_PREFIX, 0) == 0;
            if (row.periods < 2) {
                EXPECT_TRUE(marked) << frequencyText;
            } else if (row.periods >= 3) {
                EXPECT_FALSE(marked) << frequencyText;
            }
        }

        // Volts.
        if (row.clipped) {
            for (Quantity q : {Quantity::PeakToPeak, Quantity::Maximum, Quantity::Minimum, Quantity::Mean,
                               Quantity::Amplitude, Quantity::RiseTime, Quantity::FallTime,
                               Quantity::DutyCycle, Quantity::Overshoot})
                EXPECT_EQ(Text(a, q), CLIPPED_TEXT) << QUANTITY_CAPTIONS[static_cast<size_t>(q)];
            return;
        }
        const std::pair<const std::optional<double>*, double> volts[] = {
            {&row.mean, a.mean}, {&row.maximum, a.maximum}, {&row.minimum, a.minimum}};
        for (const auto& [truth, measured] : volts) {
            if (truth->has_value()) {
                EXPECT_NEAR(measured, **truth * READING_GAIN, COUNT);
            }
        }

        if (row.noPulse) {
            for (Quantity q : {Quantity::RiseTime, Quantity::FallTime, Quantity::DutyCycle})
                EXPECT_EQ(Text(a, q), row.noPulse) << QUANTITY_CAPTIONS[static_cast<size_t>(q)];
        }

        // Edges: a value within 5 % + one interval, or the bound when even the longest reading
        // the sampling may give stays unresolved.
        if (row.edgeSamples) {
            for (Quantity q : {Quantity::RiseTime, Quantity::FallTime}) {
                SCOPED_TRACE(QUANTITY_CAPTIONS[static_cast<size_t>(q)]);
                const Reading& edge = a[q];
                if (*row.edgeSamples + 1 < RESOLVED_SAMPLES) {
                    EXPECT_EQ(Text(a, q), UnresolvedText());
                } else {
                    ASSERT_TRUE(edge.HasValue()) << Text(a, q);
                    const double truth = *row.edgeSamples * SAMPLE_TIME;
                    EXPECT_NEAR(edge.value, truth, EDGE_SHARE * truth + SAMPLE_TIME);
                }
            }
        }
        if (row.duty) {
            const Reading& duty = a[Quantity::DutyCycle];
            ASSERT_TRUE(duty.HasValue()) << Text(a, Quantity::DutyCycle);
            EXPECT_NEAR(duty.value, *row.duty, DUTY_TOLERANCE);
            // The widths agree with the duty and the period.
            EXPECT_NEAR(a[Quantity::PositiveWidth].value, *row.duty / 100 / *row.frequency, 2 * SAMPLE_TIME);
            EXPECT_NEAR(a[Quantity::NegativeWidth].value, (1 - *row.duty / 100) / *row.frequency,
                        2 * SAMPLE_TIME);
        }
    }
};

TEST_F(KnownTruthSimTest, SignalsMeasureAsTheirKnownParameters) {
    std::vector<Row> rows;
    // Sines: ten and more periods, a frequency that does not divide the sampling, under three,
    // under two, under one. Their extremes are top and base; 10-90 % spans asin(0.8) / pi of a period.
    auto sine = [](const char* name, double hertz, double amplitude, double periods) {
        return Row{.name = name,
                   .signal = "a=sine,a.freq=" + Number(hertz) + ",a.amp=" + Number(amplitude),
                   .frequency = hertz,
                   .periods = periods,
                   .edgeSamples = std::asin(0.8) / std::numbers::pi / hertz / SAMPLE_TIME,
                   .mean = periods >= 1.5 ? std::optional<double>(0.0) : std::nullopt,
                   .maximum = amplitude,
                   .minimum = -amplitude};
    };
    rows.push_back(sine("sine 1 kHz", 1000, 2, 10));
    rows.push_back(sine("sine 1.37 kHz", 1370, 1.5, 13.7));
    rows.push_back(sine("sine 260 Hz", 260, 2, 2.6));
    rows.push_back(sine("sine 170 Hz", 170, 2, 1.7));
    rows.push_back(
        {.name = "sine 70 Hz", .signal = "a=sine,a.freq=70,a.amp=2", .frequency = 70, .periods = 0.7});
    auto square = [](const char* name, double hertz, double amplitude, double duty, double edge,
                     double periods) {
        return Row{.name = name,
                   .signal = Square(hertz, amplitude, duty, edge),
                   .frequency = hertz,
                   .periods = periods,
                   .edgeSamples = edge,
                   .duty = duty,
                   .maximum = amplitude,
                   .minimum = -amplitude};
    };
    // Squares of 10, 50 and 90 % duty, ideal and with edges, at 125 samples a period.
    for (double duty : {10.0, 50.0, 90.0})
        for (double edge : {0.0, 5.0}) rows.push_back(square("square 400 Hz", 400, 1.5, duty, edge, 4));
    // Edges from none to 50 sample intervals, on a 200 Hz square (250 samples a period) that has
    // room for them; and at ten periods.
    for (double edge : {0.0, 1.0, 1.5, 4.0, 10.0, 20.0, 35.0, 50.0})
        rows.push_back(square("square 200 Hz", 200, 2, 50, edge, 2));
    rows.push_back(square("square 1 kHz", 1000, 2, 30, 3, 10));
    // Triangles about offsets: their extremes are top and base, 10-90 % spans 0.4 of a period. At
    // 50 samples a period the vertices fall between samples, and the extremes are not checked.
    rows.push_back({.name = "triangle 250 Hz about 1 V",
                    .signal = "a=triangle,a.freq=250,a.amp=2,a.offset=1",
                    .frequency = 250,
                    .periods = 2.5,
                    .edgeSamples = 0.4 / 250 / SAMPLE_TIME,
                    .duty = 50.0,
                    .mean = 1.0,
                    .maximum = 3.0,
                    .minimum = -1.0});
    rows.push_back({.name = "triangle 1 kHz about -1.5 V",
                    .signal = "a=triangle,a.freq=1k,a.amp=1,a.offset=-1.5",
                    .frequency = 1000,
                    .periods = 10,
                    .edgeSamples = 0.4 / 1000 / SAMPLE_TIME,
                    .duty = 50.0,
                    .mean = -1.5});
    // Nothing periodic: DC and noise have no edges to time.
    rows.push_back({.name = "DC 1.5 V",
                    .signal = "a=dc,a.offset=1.5",
                    .mean = 1.5,
                    .maximum = 1.5,
                    .minimum = 1.5,
                    .noPulse = NO_VALUE_TEXT});
    rows.push_back(
        {.name = "noise 0.15 V rms", .signal = "a=noise,a.amp=0.15", .mean = 0.0, .noPulse = NO_VALUE_TEXT});
    // Beyond the converter's range: the volts and what hangs on top and base say so; the edges
    // still time the period.
    rows.push_back({.name = "sine 5 V at 1 V/div",
                    .signal = "a=sine,a.freq=1k,a.amp=5",
                    .frequency = 1000,
                    .periods = 10,
                    .clipped = true});

    StartIdeal();
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.name << ": " << row.signal);
        Generate(RESET_A + row.signal);
        const Measurements measured = Measure(SweepOf(s));
        CheckRow(row, measured.a);
        EXPECT_FALSE(measured.b.shown);
        EXPECT_EQ(PairTexts(measured)[1], NO_CHANNEL_B_TEXT);
    }
}

// Channel B delayed by known phases. The generator's phase option is the phase at time 0, so a
// positive one leads; the program's phase A->B is positive when B lags, as its delay (A's rising
// crossing to B's next one) is then under half a period. B lagging by `lag` degrees is generated
// with b.phase = -lag.
TEST_F(KnownTruthSimTest, ChannelBDelayedByKnownPhases) {
    StartIdeal();
    s.showB = 1;
    const double period = 1e-3;
    struct Wave {
        const char* name;
        std::string a, b;
    };
    // Squares with edges of 4 intervals: their crossings interpolate on straight lines.
    const Wave waves[] = {
        {"sine", "a=sine,a.freq=1k,a.amp=2", "b=sine,b.freq=1k,b.amp=1.5"},
        {"square", Square(1000, 2, 50, 4), "b=square,b.freq=1k,b.amp=1,b.rise=" + Number(4 * SAMPLE_TIME)},
    };
    for (const Wave& wave : waves) {
        for (double lag : {-170.0, -135.0, -90.0, -45.0, -10.0, 0.0, 10.0, 45.0, 90.0, 135.0, 170.0}) {
            SCOPED_TRACE(testing::Message() << wave.name << ", B lagging " << lag << " deg");
            Generate(RESET_A + RESET_B + wave.a + "," + wave.b + ",b.phase=" + Number(-lag));
            const Measurements measured = Measure(SweepOf(s));
            ASSERT_TRUE(measured.b.shown);
            const Reading& phase = measured[PairQuantity::Phase];
            const Reading& delay = measured[PairQuantity::Delay];
            ASSERT_TRUE(phase.HasValue()) << PairTexts(measured)[1];
            ASSERT_TRUE(delay.HasValue()) << PairTexts(measured)[0];
            EXPECT_NEAR(AngleDifference(phase.value, lag), 0.0, PHASE_TOLERANCE);
            EXPECT_GE(phase.value, -180.0);
            EXPECT_LE(phase.value, 180.0);
            // The delay runs forward to B's next crossing: a lead of 90 deg is a delay of 3/4 period.
            const double delayTruth = std::fmod(lag + 360.0, 360.0) / 360.0 * period;
            const double delayTolerance = PHASE_TOLERANCE / 360.0 * period;
            const double delayError = std::remainder(delay.value - delayTruth, period);
            EXPECT_NEAR(delayError, 0.0, delayTolerance) << delay.value;
            EXPECT_GE(delay.value, 0.0);
            EXPECT_LT(delay.value, period + delayTolerance);
        }
    }
}

namespace {

// The RMS difference, in volts, between a 1 kHz sweep and the sine that fits it best (least squares
// over sine, cosine and a constant at the known frequency): the error against the true sine.
double ErrorAgainstSine(const Sweep& sweep) {
    const ChannelSweep& a = sweep.a;
    const double omega = 2 * std::numbers::pi * 1000 * sweep.sampleTime;
    // The normal equations of the three terms, solved by Cramer's rule.
    double m[3][3] = {}, r[3] = {};
    for (int i = a.first; i < SAMPLES_PER_SCREEN; ++i) {
        const double basis[3] = {std::sin(omega * i), std::cos(omega * i), 1.0};
        const double v = a.Volts(a.levels[static_cast<size_t>(i)]);
        for (int j = 0; j < 3; ++j) {
            r[j] += basis[j] * v;
            for (int k = 0; k < 3; ++k) m[j][k] += basis[j] * basis[k];
        }
    }
    auto det = [](const double(&x)[3][3]) {
        return x[0][0] * (x[1][1] * x[2][2] - x[1][2] * x[2][1]) -
               x[0][1] * (x[1][0] * x[2][2] - x[1][2] * x[2][0]) +
               x[0][2] * (x[1][0] * x[2][1] - x[1][1] * x[2][0]);
    };
    const double d = det(m);
    double c[3];
    for (int j = 0; j < 3; ++j) {
        double mj[3][3];
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) mj[row][col] = col == j ? r[row] : m[row][col];
        c[j] = det(mj) / d;
    }
    double sum = 0.0;
    int n = 0;
    for (int i = a.first; i < SAMPLES_PER_SCREEN; ++i, ++n) {
        const double fit = c[0] * std::sin(omega * i) + c[1] * std::cos(omega * i) + c[2];
        const double e = a.Volts(a.levels[static_cast<size_t>(i)]) - fit;
        sum += e * e;
    }
    return std::sqrt(sum / n);
}

}  // namespace

// Averaging on a noisy sine: the error against the true sine falls by about the square root of the
// blocks averaged (the trigger ignores the added noise, so the blocks line up); averaging that is
// switched off again leaves the screens exactly as they were without it.
TEST_F(KnownTruthSimTest, AveragingTakesNoiseOffASineAndOffLeavesTheScreens) {
    StartIdeal();
    Generate(RESET_A + "a=sine,a.freq=1k,a.amp=2");
    const QImage before = main->picture1()->grab().toImage();
    ASSERT_FALSE(before.isNull());

    Generate(RESET_A + "a=sine,a.freq=1k,a.amp=2,a.noise=0.1");  // about 3 counts rms
    const double single = ErrorAgainstSine(SweepOf(s));
    EXPECT_NEAR(single, 0.1 * READING_GAIN, 0.02);
    for (int32_t count : {4, 16, 64}) {
        SCOPED_TRACE(testing::Message() << "average " << count);
        ASSERT_TRUE(averaging.SetCount(count));
        ProgramWait wait(*scope);
        ASSERT_EQ(WaitForCaptureCount(wait, count + 1), WaitResult::Captured);
        ASSERT_TRUE(RunUntil([&] { return averaging.Active(s) && averaging.Blocks() == count; }, 10.0));
        const double averaged = ErrorAgainstSine(SweepOf(s));
        // The error of 500 samples is itself known to a few per cent: a quarter either way.
        const double expected = single / std::sqrt(static_cast<double>(count));
        EXPECT_GT(averaged, expected * 0.75);
        EXPECT_LT(averaged, expected * 1.25);
    }

    // Off again, on the clean sine: the screen is the one drawn before averaging was ever on.
    ASSERT_TRUE(averaging.SetCount(AVERAGING_OFF));
    Generate(RESET_A + "a=sine,a.freq=1k,a.amp=2");
    EXPECT_FALSE(averaging.Active(s));
    EXPECT_TRUE(main->picture1()->grab().toImage() == before);
}

}  // namespace vireo::test

int main(int argc, char** argv) {
    return vireo::test::RunWindowTests(argc, argv);
}
