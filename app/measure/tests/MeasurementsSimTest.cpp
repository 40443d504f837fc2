// The measurements through the real capture path: the program on the simulated instrument captures
// known signals, and what it measures is checked against the signals' own parameters. The window
// of the "Measure" menu follows captures and file loads.
#include <cmath>
#include <optional>

#include "SimScopeFixture.h"
#include "files/WaveformFile.h"
#include "measure/MeasureWindow.h"
#include "measure/Measurements.h"
#include "ui/ControlPanel.h"
#include "WindowTestMain.h"

namespace vireo::test {

namespace {

// A unit without errors; the trims of a stored calibration are those of an ideal unit.
const std::vector<int32_t> CALIBRATED = {127, 127, 127, 127, 127, 127, 127, 127, 1};

constexpr int32_t ONE_MS_PER_DIV = 16;  // 20 us per sample: a 1 kHz signal has 50 samples a period
constexpr int32_t ONE_VOLT_PER_DIV = 6;
constexpr double VOLTS_PER_DIV = 1.0;
constexpr double COUNT = VOLTS_PER_DIV / 32;  // one count's worth of volts

// What the program reads for an input of `volts`: an ideal unit under these trims puts it at 127
// (the marker) + 32 counts per division, and the volts take a converter count for 1 + 2 x 127 /
// 10000 of a 32nd of a division, the gain to which calibration trims a unit against the display's
// corrected levels. The ideal unit is not trimmed so: it reads that much high.
double ScreenVolts(double volts) {
    constexpr double SCALE = 1 + 2 * 127 / 10000.0;
    return volts * SCALE;
}
double ScreenGain() {
    return ScreenVolts(1) - ScreenVolts(0);
}

}  // namespace

class MeasurementsSimTest : public SimScopeTest {
protected:
    // Starts the program on `signal` at 1 ms/div, 1 V/div, channel A alone, DC coupled, and waits
    // for captures at these settings.
    void StartOn(const std::string& signal) {
        WriteConfig(CALIBRATED);
        Start("ideal," + signal);
        s.timebaseIndex = s.timebaseB = ONE_MS_PER_DIV;
        s.voltsDivA = ONE_VOLT_PER_DIV;
        s.couplingA = COUPLING_DC;
        s.groundA = 0;
        scope->ApplySettingsToControls();
        Settle();
    }
    MeasureWindow* OpenMeasureWindow() {
        panel->menuAction("mnu_measurements")->trigger();
        return scope->measureWindow();
    }
    static std::array<QString, QUANTITY_COUNT> Readouts(MeasureWindow* window, int channel) {
        std::array<QString, QUANTITY_COUNT> texts;
        for (size_t q = 0; q < QUANTITY_COUNT; ++q)
            texts[q] = window->Readout(channel, static_cast<Quantity>(q));
        return texts;
    }
    static std::array<QString, QUANTITY_COUNT> Expected(const ChannelMeasurements& measured) {
        std::array<QString, QUANTITY_COUNT> texts;
        const auto plain = MeasurementTexts(measured);
        for (size_t q = 0; q < QUANTITY_COUNT; ++q) texts[q] = QString::fromStdString(plain[q]);
        return texts;
    }
};

TEST_F(MeasurementsSimTest, SignalsMeasureAsTheirParameters) {
    struct Row {
        const char* name;
        const char* signal;
        std::optional<double> frequency;  // none: "—"
        bool clipped;
        double maximum, minimum, mean, rms;  // volts the screen reads
    };
    const double g = ScreenGain();
    const Row rows[] = {
        {"sine 2 V", "a=sine,a.freq=1k,a.amp=2", 1000, false, ScreenVolts(2), ScreenVolts(-2), ScreenVolts(0),
         std::hypot(ScreenVolts(0), 2 * g / std::sqrt(2.0))},
        {"square 1.5 V about 1 V", "a=square,a.freq=1k,a.amp=1.5,a.offset=1", 1000, false, ScreenVolts(2.5),
         ScreenVolts(-0.5), ScreenVolts(1), std::hypot(ScreenVolts(1), 1.5 * g)},
        // 200 samples a period: both vertices fall on samples, and the slope is a count a sample.
        {"triangle 2 V", "a=triangle,a.freq=250,a.amp=2", 250, false, ScreenVolts(2), ScreenVolts(-2),
         ScreenVolts(0), std::hypot(ScreenVolts(0), 2 * g / std::sqrt(3.0))},
        {"DC 1.5 V", "a=dc,a.offset=1.5", std::nullopt, false, ScreenVolts(1.5), ScreenVolts(1.5),
         ScreenVolts(1.5), ScreenVolts(1.5)},
        {"sine 5 V, beyond the screen", "a=sine,a.freq=1k,a.amp=5", 1000, true, 0, 0, 0, 0},
        {"noise of 0.2 V rms", "a=noise,a.amp=0.2", std::nullopt, false, 0, 0, ScreenVolts(0),
         std::hypot(ScreenVolts(0), 0.2 * g)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (&row != rows) {
            TearDown();
            SetUp();
        }
        StartOn(row.signal);
        const Measurements measured = Measure(SweepOf(s));
        const ChannelMeasurements& a = measured.a;
        ASSERT_TRUE(a.shown);
        EXPECT_FALSE(measured.b.shown);
        EXPECT_EQ(a.clipped, row.clipped);
        EXPECT_EQ(a.periodic, row.frequency.has_value());
        if (row.frequency) {
            EXPECT_NEAR(a.frequency, *row.frequency, *row.frequency * 0.005);
            EXPECT_NEAR(a.period, 1 / *row.frequency, 0.005 / *row.frequency);
        }
        const auto texts = MeasurementTexts(a);
        if (!row.frequency) {
            EXPECT_EQ(texts[static_cast<size_t>(Quantity::Frequency)], NO_VALUE_TEXT);
        }
        if (row.clipped) {
            EXPECT_EQ(texts[static_cast<size_t>(Quantity::PeakToPeak)], CLIPPED_TEXT);
            continue;
        }
        if (row.maximum != 0) {  // noise has no peaks to expect
            EXPECT_NEAR(a.maximum, row.maximum, COUNT);
            EXPECT_NEAR(a.minimum, row.minimum, COUNT);
            EXPECT_NEAR(a.peakToPeak, row.maximum - row.minimum, COUNT);
        }
        EXPECT_NEAR(a.mean, row.mean, COUNT);
        EXPECT_NEAR(a.rms, row.rms, COUNT);
    }
}

TEST_F(MeasurementsSimTest, WindowFollowsCapturesAndLoads) {
    StartOn("a=sine,a.freq=1k,a.amp=2");
    MeasureWindow* window = OpenMeasureWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Measure");
    // The sine captures the same every time: the window settles on its readouts.
    auto showsState = [&] { return Readouts(window, 0) == Expected(Measure(SweepOf(s)).a); };
    ASSERT_TRUE(RunUntil(showsState, 2.0));
    EXPECT_EQ(window->Readout(0, Quantity::Frequency), "1.00 KHz");
    EXPECT_EQ(window->Readout(0, Quantity::Period), "1.00 mS");
    EXPECT_TRUE(window->ChannelShown(0));
    EXPECT_FALSE(window->ChannelShown(1));

    // Channel B switched on joins at the next capture.
    panel->check1(1)->click();
    ASSERT_TRUE(RunUntil([&] { return window->ChannelShown(1); }, 2.0));

    // A recording of the sine, then DC on the input: the window follows the captures ...
    std::string error;
    const std::string file = (folder / "sine.vro").string();
    ASSERT_TRUE(WriteWaveformFile(file, error)) << error;
    ASSERT_TRUE(simulator("a=dc,a.offset=1"));
    ASSERT_TRUE(RunUntil([&] { return window->Readout(0, Quantity::Frequency) == NO_VALUE_TEXT; }, 2.0));
    // ... and shows the file's record once it is loaded.
    scope->LoadWaveformFromCommandLine(QString::fromStdString(file));
    ASSERT_TRUE(RunUntil([&] { return window->Readout(0, Quantity::Frequency) == "1.00 KHz"; }, 2.0));
    EXPECT_TRUE(showsState());
}

}  // namespace vireo::test

int main(int argc, char** argv) {
    return vireo::test::RunWindowTests(argc, argv);
}
