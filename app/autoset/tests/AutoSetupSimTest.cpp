// AUTO SET and the toolbar's "auto" through the real windows against the simulated instrument: the
// search ends on the timebase and range the algorithm gives for the signal, reports its period,
// and an instrument that goes away during the search ends it with a message.
#include <cmath>

#include "SimScopeFixture.h"
#include "acquisition/StartUp.h"
#include "ui/BusyWindow.h"
#include "ui/ControlPanel.h"
#include "ui/MainWindow.h"
#include "WindowTestMain.h"

namespace vireo::test {

namespace {

// A unit without errors; the trims of a stored calibration are those of an ideal unit.
const std::vector<int32_t> CALIBRATED = {127, 127, 127, 127, 127, 127, 127, 127, 1};

// The period the report states: "Time= " and a number with its unit.
double ReportedPeriod(const std::string& report) {
    const std::string label = "Time= ";
    const size_t at = report.find(label);
    if (at == std::string::npos) return -1.0;
    size_t end = 0;
    const double value = std::stod(report.substr(at + label.size()), &end);
    const std::string unit = report.substr(at + label.size() + end + 1, 2);
    const double scale = unit == "nS" ? 1e-9 : unit == "uS" ? 1e-6 : unit == "mS" ? 1e-3 : 1.0;
    return value * scale;
}

bool BusyWindowShown(QWidget* main) {
    for (BusyWindow* busy : main->findChildren<BusyWindow*>())
        if (busy->isVisible()) return true;
    return false;
}

}  // namespace

TEST_F(SimScopeTest, AutoSetupFindsTimebaseRangeAndPeriod) {
    struct Row {
        const char* name;
        const char* signal;
        double period;  // seconds; 0 for none
        int32_t timebase, voltsDiv;
    };
    const Row rows[] = {
        {"1 kHz sine", "a=sine,a.freq=1k,a.amp=1", 1e-3, 16, 5},
        {"50 kHz sine", "a=sine,a.freq=50k,a.amp=1", 2e-5, 10, 5},
        {"200 Hz square", "a=square,a.freq=200,a.amp=1", 5e-3, 19, 5},
        {"too small for 10 mV/div", "a=sine,a.freq=1k,a.amp=4m", 0, 22, 0},
        {"no signal", "a=dc,a.offset=0", 0, 22, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (&row != rows) {
            TearDown();
            SetUp();
        }
        WriteConfig(CALIBRATED);
        Start(std::string("ideal,unitnoise=0.5,") + row.signal);
        panel->command1(1)->click();  // AUTO SET: returns when the search has ended

        EXPECT_EQ(s.timebaseIndex, row.timebase);
        EXPECT_EQ(s.timebaseB, row.timebase);
        EXPECT_EQ(s.voltsDivA, row.voltsDiv);
        const double entrySeconds = s.secondsPerDivTable[s.timebaseIndex] / SAMPLES_PER_DIVISION;
        EXPECT_NEAR(ReportedPeriod(autoSetup.autoReport), row.period, entrySeconds * 1.01)
            << autoSetup.autoReport;
        EXPECT_EQ(main->StatusText().toStdString(), autoSetup.autoReport);
        EXPECT_EQ(autoSetup.autoReport.rfind("AUTO SETUP   Time= ", 0), 0u);
        EXPECT_EQ(s.autoSetupBusy, 0);
        EXPECT_EQ(s.mainGraph.hidden + s.overviewGraph.hidden + s.secondGraph.hidden, 0);
        EXPECT_FALSE(BusyWindowShown(main));
        // The controls show the result.
        EXPECT_EQ(panel->combo1(1)->currentIndex(), row.timebase);
        EXPECT_EQ(panel->combo1(2)->currentIndex(), row.voltsDiv);
        EXPECT_TRUE(messages.empty());
    }
}

TEST_F(SimScopeTest, ToolbarAutoRestartsAcquisitionAndSearchesChannelB) {
    WriteConfig(CALIBRATED);
    Start("ideal,b=sine,b.freq=1k,b.amp=1");
    panel->check1(1)->click();  // CH.B alone
    panel->check1(0)->click();
    panel->command1(0)->click();  // STOP
    ASSERT_EQ(s.channelMode, MODE_B);
    ASSERT_EQ(s.stopped, 1);
    Toolbar("auto");
    EXPECT_EQ(s.stopped, 0);
    EXPECT_EQ(panel->command1(0)->text(), "START");
    EXPECT_EQ(s.triggerSource, SOURCE_CH2);
    EXPECT_EQ(s.timebaseIndex, 16);
    EXPECT_EQ(s.voltsDivB, 5);
    EXPECT_NE(main->StatusText().indexOf("    CH.B Vpp= "), -1);
}

TEST_F(SimScopeTest, AnInstrumentUnpluggedDuringAutoSetupEndsTheWaitWithAMessage) {
    WriteConfig(CALIBRATED);
    Start("ideal,a=sine,a.freq=1k,a.amp=1");
    // The instrument is unplugged a moment into the search; the user reads the connection message
    // for six seconds before pressing OK.
    QTimer::singleShot(60, [this] { simulator("absent=1"); });
    onMessage = [this](const std::string& text) {
        if (text == NOT_CONNECTED_MESSAGE) clockOffset += 6.0;
    };
    Toolbar("auto");

    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], NOT_CONNECTED_MESSAGE);
    EXPECT_EQ(messages[1], NoCaptureMessage(AUTO_SETUP_NAME));
    EXPECT_EQ(main->StatusText().toStdString(), NoCaptureMessage(AUTO_SETUP_NAME));
    EXPECT_EQ(s.autoSetupBusy, 0);
    EXPECT_EQ(s.mainGraph.hidden + s.overviewGraph.hidden + s.secondGraph.hidden, 0);
    EXPECT_FALSE(BusyWindowShown(main));
    EXPECT_TRUE(scope->DeviceOpen());

    // Plugged in again, the program goes on capturing and AUTO SET works again.
    onMessage = nullptr;
    simulator("absent=0");
    panel->command1(1)->click();
    EXPECT_EQ(s.timebaseIndex, 16);
    EXPECT_EQ(s.voltsDivA, 5);
}

}  // namespace vireo::test

int main(int argc, char** argv) {
    return vireo::test::RunWindowTests(argc, argv);
}
