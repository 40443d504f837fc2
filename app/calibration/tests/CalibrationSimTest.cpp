// The calibration window through the real windows against the simulated instrument: the first
// start of an uncalibrated unit calibrates it and saves the result, a unit that cannot be trimmed
// ends in "can not calculate", EXIT during the sequence takes its abort path and saves nothing, and
// the toolbar opens the window modally.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <functional>

#include "SimScopeFixture.h"
#include "WindowTestMain.h"
#include "acquisition/StartUp.h"
#include "calibration/CalibrationWindow.h"
#include "ui/ControlPanel.h"
#include "ui/MainWindow.h"

namespace vireo::test {

namespace {

constexpr double CALIBRATION_SECONDS = 240;  // an uncalibrated unit, also under the sanitizers

// The calibration window of the program, found among its windows.
CalibrationWindow* CalibrationWindowOf(MainWindow* main) {
    return main->findChild<CalibrationWindow*>("auto_cal");
}

}  // namespace

class CalibrationSimTest : public SimScopeTest {
protected:
    // The probe goes onto the calibration pin when the window asks for it.
    void MoveProbeWhenAsked() {
        onMessage = [this](const std::string& text) {
            if (text == CH1_PROBE_MESSAGE) simulator("a=cal");
            if (text == CH2_PROBE_MESSAGE) simulator("b=cal");
        };
    }

    // The level of a grounded channel at the centre position and the pin's span at 0.5 V/div.
    struct Reading {
        int32_t grounded, span;
    };
    Reading Read(bool channelA) {
        s.showA = channelA ? 1 : 0;
        s.showB = channelA ? 0 : 1;
        s.dualWindow = 0;
        s.timebaseIndex = s.timebaseB = 14;
        s.voltsDivA = s.voltsDivB = 5;
        s.positionA = s.positionB = CENTRE_LEVEL;
        const DisplayBuffer& display = channelA ? s.displayA : s.displayB;
        int32_t& coupling = channelA ? s.couplingA : s.couplingB;
        int32_t& ground = channelA ? s.groundA : s.groundB;
        coupling = COUPLING_GND;
        ground = 0;  // the input's own level, not the flat line the display draws for GND
        Settle();
        const int32_t grounded = MeasuredMean(display);
        coupling = COUPLING_AC;
        Settle();
        return {grounded, MeasuredHighLevel(display) - MeasuredLowLevel(display)};
    }
};

TEST_F(CalibrationSimTest, TheFirstStartCalibratesAnUncalibratedUnitAndSavesIt) {
    WriteConfig({127, 127, 127, 127, 127, 127, 0, 0, 0});
    MoveProbeWhenAsked();
    // A unit with hidden offset and gain errors; channel A carries a signal until the probe moves.
    Start("seed=5,a=sine,a.freq=20k,a.amp=4,b=cal,b.offseterr=-7,b.gainerr=2.5");
    ASSERT_TRUE(
        RunUntil([&] { return ReadConfig().size() == 9 && ReadConfig()[8] == 1; }, CALIBRATION_SECONDS));

    EXPECT_EQ(messages, (std::vector<std::string>{FIRST_START_MESSAGE, CH1_PROBE_MESSAGE, CH2_PROBE_MESSAGE,
                                                  CAL_SUCCESS_MESSAGE}));
    EXPECT_EQ(ReadConfig(), (std::vector<int32_t>{s.calOffsetA, s.calGainA, s.vposOffsetA, s.calOffsetB,
                                                  s.calGainB, s.vposOffsetB, s.vposGainA, s.vposGainB, 1}));
    EXPECT_EQ(CalibrationWindowOf(main), nullptr);
    EXPECT_FALSE(main->firstStartTimer()->isActive());
    // The gains moved away from the unit's defaults to correct its errors.
    EXPECT_NE(s.calGainB, 127);

    // A grounded channel reads the centre and the pin spans four divisions. The V-OFFSET step
    // stopped on a reading of 127; its last pass and the final trim each moved the position value
    // one step on, which lowers the trace by about a count each.
    for (bool channelA : {true, false}) {
        SCOPED_TRACE(channelA ? "channel A" : "channel B");
        const Reading reading = Read(channelA);
        EXPECT_NEAR(reading.grounded, CENTRE_LEVEL - 1, 1);
        EXPECT_NEAR(reading.span, 128, 1);
    }
}

TEST_F(CalibrationSimTest, AUnitWhoseErrorCannotBeTrimmedEndsInCanNotCalculate) {
    // The pin's 0 V sits far above the grounded level and CH1 OFFSET starts near its end.
    const std::vector<int32_t> config = {250, 127, 127, 127, 127, 127, 100, 100, 0};
    WriteConfig(config);
    Start("seed=5,a=cal,b=cal,a.offseterr=-100");
    ASSERT_TRUE(RunUntil([&] { return !scope->DeviceOpen(); }, CALIBRATION_SECONDS));
    EXPECT_EQ(messages,
              (std::vector<std::string>{FIRST_START_MESSAGE, CH1_PROBE_MESSAGE, CAN_NOT_CALCULATE_MESSAGE}));
    EXPECT_EQ(s.calOffsetA, 255);
    EXPECT_EQ(ReadConfig(), config);  // nothing saved
}

TEST_F(CalibrationSimTest, ExitDuringTheFirstStartCalibrationStoresNothingAndSaysSo) {
    const std::vector<int32_t> config = {127, 127, 127, 127, 127, 127, 0, 0, 0};
    WriteConfig(config);
    onMessage = [this](const std::string& text) {
        if (text != CH1_PROBE_MESSAGE) return;
        QTimer::singleShot(300, [this] {
            if (CalibrationWindow* window = CalibrationWindowOf(main)) window->command1(2)->click();
        });
    };
    Start("seed=5,a=cal,b=cal");
    ASSERT_TRUE(RunUntil([&] { return messages.size() >= 3; }, CALIBRATION_SECONDS));
    EXPECT_EQ(messages, (std::vector<std::string>{FIRST_START_MESSAGE, CH1_PROBE_MESSAGE,
                                                  FIRST_START_NOT_SAVED_MESSAGE}));
    EXPECT_EQ(ReadConfig(), config);
    EXPECT_EQ(s.calibrationStored, 0);
    EXPECT_EQ(s.vposGainA, 0);  // no final trims
    EXPECT_EQ(s.voltsDivA, 7);  // the settings of the abort path
    EXPECT_EQ(CalibrationWindowOf(main), nullptr);
    EXPECT_TRUE(scope->DeviceOpen());
}

TEST_F(CalibrationSimTest, AnUnusableFileAndAFirstStartTheProgramStoppedStoreNothing) {
    // A calibration the instrument cannot take is reported and not used, so the first start
    // calibrates; a unit that delivers no block stops that calibration, which saves nothing.
    const std::vector<int32_t> config = {127, 300, 127, 127, 127, 127, 100, 100, 1};
    WriteConfig(config);
    Start("slow=700");
    ASSERT_TRUE(RunUntil([&] { return messages.size() >= 5; }, 60));
    const std::string path = (folder / CONFIG_FILE_NAME).lexically_normal().string();
    EXPECT_EQ(messages, (std::vector<std::string>{
                            path + " line 2 holds 300, outside 0..254. The stored calibration is not used: "
                                   "the program starts uncalibrated.",
                            FIRST_START_MESSAGE, CH1_PROBE_MESSAGE, NoCaptureMessage(AUTO_CAL_NAME),
                            FIRST_START_NOT_SAVED_MESSAGE}));
    EXPECT_EQ(ReadConfig(), config);
    EXPECT_EQ(s.calibrationStored, 0);
    EXPECT_EQ(s.calGainA, 127);  // the defaults, not the file's values
    EXPECT_EQ(CalibrationWindowOf(main), nullptr);
    EXPECT_TRUE(scope->DeviceOpen());
}

TEST_F(CalibrationSimTest, TheToolbarOpensTheWindowModally) {
    WriteConfig({120, 121, 122, 123, 124, 125, 126, 3, 1});
    Start("ideal");
    panel->command1(0)->click();  // STOP: the toolbar restarts acquisition
    bool inspected = false;
    // The button is handled from the event loop once pressed: looked at again until its window is
    // up, for as long as the button's handling runs.
    QObject inspection;
    std::function<void()> inspect = [&] {
        CalibrationWindow* window = CalibrationWindowOf(main);
        if (!window) {
            if (scope->ToolbarActionPending()) QTimer::singleShot(0, &inspection, inspect);
            return;
        }
        inspected = true;
        EXPECT_TRUE(window->isModal());
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->windowTitle(), "AUTO CAL MODE");
        EXPECT_EQ(window->size(), QSize(387, 318));
        EXPECT_EQ(s.stopped, 0);
        // The rows from the top down, each label beside its slider.
        const std::vector<std::pair<int, const char*>> rows = {
            {0, "CH1 OFFSET"}, {1, "CH1 GAIN"}, {2, "CH1 V-OFFSET"}, {6, "CH1 V-GAIN"},
            {3, "CH2 OFFSET"}, {4, "CH2 GAIN"}, {5, "CH2 V-OFFSET"}, {7, "CH2 V-GAIN "},
        };
        for (size_t row = 0; row < rows.size(); ++row) {
            const auto [index, caption] = rows[row];
            EXPECT_EQ(window->slider1(index)->geometry(), QRect(120, 32 * int(row), 265, 41)) << caption;
            EXPECT_EQ(window->label1(index)->text(), caption);
            EXPECT_EQ(window->label1(index)->geometry(), QRect(0, 32 * int(row) + 8, 121, 17)) << caption;
            EXPECT_EQ(window->slider1(index)->maximum(), 254);
        }
        EXPECT_EQ(window->slider1(0)->value(), 120);
        EXPECT_EQ(window->slider1(7)->value(), 3);
        EXPECT_EQ(window->command1(0)->text(), "AUTO START");
        EXPECT_EQ(window->command1(2)->geometry(), QRect(264, 272, 113, 41));
        // Manual changes go straight into the values.
        window->slider1(6)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        EXPECT_EQ(s.vposGainA, 127);
        window->command1(2)->click();  // EXIT
    };
    QTimer::singleShot(0, &inspection, inspect);
    Toolbar("cal");
    EXPECT_TRUE(inspected);
    EXPECT_EQ(CalibrationWindowOf(main), nullptr);
    EXPECT_EQ(s.vposGainA, 127);
    EXPECT_EQ(main->StatusText(), " ");
    EXPECT_TRUE(messages.empty());
}

}  // namespace vireo::test

int main(int argc, char** argv) {
    return vireo::test::RunWindowTests(argc, argv);
}
