// The calibration window's logic without the window: the level measurements, the value check, and
// whole AUTO START sequences against a bench whose captures show a unit with known errors at
// whatever settings and trims the sequence has set.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "StateFixture.h"
#include "acquisition/Rounding.h"
#include "calibration/AutoCalibration.h"
#include "common/Messages.h"
#include "files/ConfigFile.h"
#include "ui/SettingsSync.h"

namespace vireo::test {

namespace {

constexpr double TICK_SECONDS = 0.01;
constexpr int PIN_HALF_PERIOD = 25;  // entries: the 1 kHz pin at 0.2 ms/div

// One channel of a unit, in display counts, as the trims move it. Raising CH OFFSET lowers the
// pin's 0 V level, raising CH GAIN shrinks its span, raising V-OFFSET lowers the grounded trace and
// raising V-GAIN moves a trace away from the centre further, towards its position.
struct UnitChannel {
    int32_t groundAtCentre;   // grounded trace at position 127 with V-OFFSET 127
    int32_t zeroAboveGround;  // the pin's 0 V, DC coupled, above the grounded trace with CH OFFSET 127
    int32_t spanAtCentre;     // the pin's span with CH GAIN 127

    int32_t Ground(int32_t position, int32_t vposOffset, int32_t vposGain) const {
        return groundAtCentre - (vposOffset - CENTRE_LEVEL) +
               RoundToInt((position - CENTRE_LEVEL) * vposGain / 127.0);
    }
    int32_t Span(int32_t calGain) const { return spanAtCentre - (calGain - CENTRE_LEVEL); }
};

// Stands in for the window and the instrument: each yield is one capture timer tick that completes
// a capture of both channels' pins with the settings as they are, drawn as the display conversion
// draws them (a channel whose ground flag is set shows a flat line at its position).
class Bench : public CalibrationWindowHost {
public:
    void ApplySettingsToControls() override {
        ControlsView view;
        ApplySettingsToState(clock, 500, 80, view);
    }
    bool YieldToEventLoop() override {
        clock += TICK_SECONDS;
        ++yields;
        if (onYield) onYield();
        if (ended) return false;
        if (capturesLeft == 0) return true;
        if (capturesLeft > 0) --capturesLeft;
        InstrumentState& s = state;
        Draw(unitA, s.couplingA, s.groundA, s.positionA, s.calOffsetA, s.calGainA, s.vposOffsetA, s.vposGainA,
             s.displayA);
        Draw(unitB, s.couplingB, s.groundB, s.positionB, s.calOffsetB, s.calGainB, s.vposOffsetB, s.vposGainB,
             s.displayB);
        ++s.captureCount;
        return true;
    }
    void SetCaption(const std::string& caption) override { captions.push_back(caption); }
    void ShowSliderPositions(const std::array<int32_t, CAL_SLIDER_COUNT>& positions) override {
        sliders = positions;
        ++sliderUpdates;
    }
    void EnableSliders(bool enabled) override { slidersEnabled.push_back(enabled); }
    void CloseWindow() override { ++closes; }
    void EndProgram() override {
        ++endings;
        ended = true;
    }

    UnitChannel unitA{122, 8, 134};
    UnitChannel unitB{130, -6, 120};
    int capturesLeft = -1;  // -1: no end
    std::function<void()> onYield;
    double clock = 0.0;
    int yields = 0, closes = 0, endings = 0, sliderUpdates = 0;
    bool ended = false;
    std::vector<std::string> captions;
    std::vector<bool> slidersEnabled;
    std::array<int32_t, CAL_SLIDER_COUNT> sliders{};

private:
    static void Draw(const UnitChannel& unit, int32_t coupling, int32_t groundFlag, int32_t position,
                     int32_t calOffset, int32_t calGain, int32_t vposOffset, int32_t vposGain,
                     DisplayBuffer& display) {
        const int32_t ground = unit.Ground(position, vposOffset, vposGain);
        const int32_t span = unit.Span(calGain);
        int32_t low = ground, high = ground;
        if (coupling == COUPLING_DC) {
            low = ground + unit.zeroAboveGround - (calOffset - CENTRE_LEVEL);
            high = low + span;
        } else if (coupling == COUPLING_AC) {
            low = ground - span / 2;
            high = low + span;
        }
        for (int i = 0; i < SAMPLES_PER_SCREEN; ++i)
            display[i] = groundFlag == 1 ? position : (i / PIN_HALF_PERIOD) % 2 == 0 ? low : high;
    }
};

class AutoCalibrationTest : public StateTest {
protected:
    void SetUp() override {
        StateTest::SetUp();
        messages.clear();
        SetWaitClock([this] { return bench.clock; });
        SetMessageHandler([this](const MessageRequest& request) {
            messages.push_back(request.text);
            if (onMessage) onMessage(request.text);
            return MessageAnswer::Ok;
        });
    }
    void TearDown() override {
        SetWaitClock(nullptr);
        SetMessageHandler(nullptr);
    }

    Bench bench;
    AutoCalibration calibration{bench};
    std::vector<std::string> messages;
    std::function<void(const std::string&)> onMessage;
};

void FillSquare(DisplayBuffer& display, int32_t low, int32_t high) {
    for (int i = 0; i < DISPLAY_BUFFER_SIZE; ++i) display[i] = (i / PIN_HALF_PERIOD) % 2 == 0 ? low : high;
}

}  // namespace

TEST_F(AutoCalibrationTest, LevelMeasurementsUseEntries1To498) {
    struct Row {
        const char* name;
        std::function<void(DisplayBuffer&)> fill;
        int32_t mean, low, high;
    };
    const Row rows[] = {
        {"a square wave: its two levels", [](DisplayBuffer& d) { FillSquare(d, 60, 188); }, 124, 60, 188},
        {"entries 0 and 499 are not measured",
         [](DisplayBuffer& d) {
             d.fill(100);
             d[0] = 255;
             d[499] = 0;
         },
         100, 100, 100},
        // 249 entries of 10 and 249 of 11: the mean 10.5 rounds to the even 10; the upper half
        // holds every entry, 10.5 again, 10.
        {"ties round to even",
         [](DisplayBuffer& d) {
             for (int i = 0; i < DISPLAY_BUFFER_SIZE; ++i) d[i] = i % 2 == 0 ? 10 : 11;
         },
         10, 10, 10},
        {"entries at the mean count in both halves",
         [](DisplayBuffer& d) {
             d.fill(50);
             d[1] = 200;
         },
         50, 50, 50},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.fill(s.displayA);
        EXPECT_EQ(MeasuredMean(s.displayA), row.mean);
        calibration.min_value_cal_ch1();
        calibration.max_value_cal_ch1();
        EXPECT_EQ(calibration.lowLevel, row.low);
        EXPECT_EQ(calibration.highLevel, row.high);
    }
    // Channel 2 measures displayB.
    FillSquare(s.displayB, 30, 90);
    calibration.min_value_cal_ch2();
    calibration.max_value_cal_ch2();
    EXPECT_EQ(calibration.lowLevel, 30);
    EXPECT_EQ(calibration.highLevel, 90);
}

TEST_F(AutoCalibrationTest, LoadShowsTheValuesOrEndsTheProgramOnOneOutOfRange) {
    s.calOffsetA = 0;
    s.vposGainB = 254;
    s.vposGainA = 40;
    calibration.Load();
    EXPECT_EQ(bench.sliders, (std::array<int32_t, 8>{0, 127, 127, 127, 127, 127, 40, 254}));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(calibration.abortRequested, 0);

    for (int row = 0; row < CAL_SLIDER_COUNT; ++row) {
        for (int32_t bad : {-1, 255}) {
            SCOPED_TRACE(std::string(CALIBRATION_ROWS[row].caption) + " " + std::to_string(bad));
            SetUp();
            Bench host;
            AutoCalibration window(host);
            s.*CALIBRATION_ROWS[row].value = bad;
            window.Load();
            EXPECT_EQ(messages, std::vector<std::string>{CAN_NOT_CALCULATE_MESSAGE});
            EXPECT_EQ(host.endings, 1);
            EXPECT_EQ(host.sliderUpdates, 0);
            EXPECT_TRUE(window.ProgramEnded());
            EXPECT_FALSE(window.AutoStartClicked());
        }
    }
}

TEST_F(AutoCalibrationTest, AutoStartTrimsBothChannelsOfAUnitWithKnownErrors) {
    calibration.Load();
    std::vector<bool> slidersDuringSequence;
    bench.onYield = [&] { slidersDuringSequence.push_back(bench.slidersEnabled.back()); };
    ASSERT_TRUE(calibration.AutoStartClicked());

    EXPECT_EQ(messages,
              (std::vector<std::string>{CH1_PROBE_MESSAGE, CH2_PROBE_MESSAGE, CAL_SUCCESS_MESSAGE}));
    const std::vector<std::string> stepCaptions = {
        " CH1 OFFSET AUTO CAL   --- WAIT a few minute---",
        " CH1 GAIN AUTO CAL   --- WAIT a few minute---",
        " CH1 V-POSI OFFSET AUTO CAL   --- WAIT a few minute---",
        " CH1 V-POSI GAIN AUTO CAL   --- WAIT a few minute---",
        " CH2 OFFSET AUTO CAL   --- WAIT a few minute---",
        " CH2 GAIN AUTO CAL   --- WAIT a few minute---",
        " CH2 V-POSI OFFSET AUTO CAL   --- WAIT a few minute---",
        " CH2 V-POSI GAIN AUTO CAL   --- WAIT a few minute---",
    };
    std::vector<std::string> expectedCaptions;
    for (const std::string& caption : stepCaptions) {
        expectedCaptions.push_back(caption);
        expectedCaptions.push_back(CAL_CAPTION);
    }
    EXPECT_EQ(bench.captions, expectedCaptions);

    // Channel 1 grounds at 122, so 0 V of the pin goes to 127; each step's last pass met its target
    // and still moved the value: OFFSET down, GAIN, V-OFFSET and V-GAIN up.
    EXPECT_EQ(calibration.offsetTargetA, 127);
    EXPECT_EQ(calibration.offsetTargetB, 135);
    EXPECT_EQ(s.calOffsetA, 130 - 1);  // 0 V at 127 with 130
    EXPECT_EQ(s.calGainA, 133 + 1);    // a span of 128 with 133
    EXPECT_EQ(s.calOffsetB, 116 - 1);
    EXPECT_EQ(s.calGainB, 119 + 1);
    // Then the position stages, and the final trims (+1 and +3) that the sliders do not show.
    EXPECT_EQ(s.vposOffsetA, 122 + 1 + 1);  // the centre at 122
    EXPECT_EQ(s.vposOffsetB, 130 + 1 + 1);
    EXPECT_EQ(s.vposGainA, 126 + 1 + 3);  // position 20 at 126
    EXPECT_EQ(s.vposGainB, 126 + 1 + 3);
    EXPECT_EQ(bench.sliders, (std::array<int32_t, 8>{129, 134, 123, 115, 120, 131, 127, 127}));

    EXPECT_EQ(bench.slidersEnabled, (std::vector<bool>{false, true}));
    EXPECT_TRUE(std::find(slidersDuringSequence.begin(), slidersDuringSequence.end(), true) ==
                slidersDuringSequence.end());
    EXPECT_EQ(calibration.calibrating, 0);
    EXPECT_EQ(calibration.offsetMargin, 5);
    EXPECT_EQ(bench.closes, 0);
    // The settings it leaves: channel A at 2 V/div, both AC, TIME A and B at 0.2 mS/div.
    EXPECT_EQ(s.voltsDivA, 7);
    EXPECT_EQ(s.voltsDivB, 7);
    EXPECT_EQ(s.couplingA, COUPLING_AC);
    EXPECT_EQ(s.couplingB, COUPLING_AC);
    EXPECT_EQ(s.showA, 1);
    EXPECT_EQ(s.showB, 0);
    EXPECT_EQ(s.timebaseIndex, 14);
    EXPECT_EQ(s.timebaseB, 14);
    EXPECT_EQ(s.positionA, CENTRE_LEVEL);
    EXPECT_EQ(s.positionB, CENTRE_LEVEL);
    EXPECT_EQ(s.dualWindow, 0);
    EXPECT_FALSE(ProcedureRunning());
}

TEST_F(AutoCalibrationTest, TheOffsetReferenceIsTakenOnTheGroundedInput) {
    // A ground flag left over from the user's GND choice must not flatten the measured trace.
    s.groundA = 1;
    calibration.offsetMargin = 5;
    calibration.cal_ch1_offset();
    EXPECT_EQ(calibration.offsetTargetA, 122 + 5);
    EXPECT_EQ(s.groundA, 0);
    EXPECT_EQ(s.couplingA, COUPLING_DC);
    EXPECT_EQ(s.calOffsetA, 129);
}

TEST_F(AutoCalibrationTest, ExitDuringAWaitEndsTheSequenceAfterThatPass) {
    calibration.Load();
    // EXIT pressed while the CH1 gain step waits for its third pass.
    int gainPasses = 0;
    bench.onYield = [&] {
        if (s.couplingA == COUPLING_AC && s.showA == 1 && s.voltsDivA == 5 && s.captureCount == 1 &&
            ++gainPasses == 3) {
            EXPECT_FALSE(calibration.CloseRequested());  // the close box waits for the abort path
            calibration.ExitClicked();
            EXPECT_EQ(bench.closes, 0);
        }
    };
    ASSERT_TRUE(calibration.AutoStartClicked());
    EXPECT_EQ(s.calGainA, 127 + 3);  // three passes ran, the last one too
    EXPECT_EQ(messages, std::vector<std::string>{CH1_PROBE_MESSAGE});
    EXPECT_EQ(bench.closes, 1);
    EXPECT_EQ(calibration.calibrating, 0);
    EXPECT_EQ(s.voltsDivA, 7);  // cal_defult_val ran
    EXPECT_EQ(s.vposGainA, 0);  // no trims

    // EXIT while nothing runs closes at once.
    SetUp();
    AutoCalibration idle(bench);
    idle.Load();
    EXPECT_TRUE(idle.CloseRequested());
    idle.ExitClicked();
    EXPECT_EQ(bench.closes, 2);
}

TEST_F(AutoCalibrationTest, AValueDrivenOutOfRangeEndsTheProgram) {
    // A unit whose pin sits far too high: CH OFFSET climbs from 250 past 254.
    bench.unitA.zeroAboveGround = 200;
    s.calOffsetA = 250;
    calibration.Load();
    bench.onYield = [&] { EXPECT_FALSE(bench.ended) << "no wait after the end"; };
    ASSERT_TRUE(calibration.AutoStartClicked());
    EXPECT_EQ(s.calOffsetA, 255);
    EXPECT_EQ(messages, (std::vector<std::string>{CH1_PROBE_MESSAGE, CAN_NOT_CALCULATE_MESSAGE}));
    EXPECT_EQ(bench.endings, 1);
    EXPECT_EQ(bench.closes, 0);
    EXPECT_TRUE(calibration.ProgramEnded());
    EXPECT_EQ(calibration.calibrating, 0);
    EXPECT_FALSE(ProcedureRunning());
}

TEST_F(AutoCalibrationTest, AWaitWithoutCapturesTakesTheAbortPathOnce) {
    calibration.Load();
    bench.onYield = [&] {
        // The instrument goes quiet in the CH1 V-OFFSET step.
        if (bench.captions.size() == 5 && bench.capturesLeft < 0) bench.capturesLeft = 3;
    };
    ASSERT_TRUE(calibration.AutoStartClicked());
    EXPECT_EQ(messages, (std::vector<std::string>{CH1_PROBE_MESSAGE, NoCaptureMessage(AUTO_CAL_NAME)}));
    EXPECT_EQ(bench.closes, 1);
    EXPECT_EQ(calibration.calibrating, 0);
    EXPECT_EQ(bench.captions.back(), CAL_CAPTION);
    EXPECT_EQ(s.voltsDivA, 7);  // cal_defult_val's settings, without another 5 s wait
    EXPECT_LT(bench.clock, 2 * NO_CAPTURE_LIMIT_SECONDS);
    EXPECT_EQ(s.calOffsetA, 129);  // the finished steps keep their values
    EXPECT_FALSE(ProcedureRunning());
}

TEST_F(AutoCalibrationTest, AutoStartIsRefusedWhileASequenceRuns) {
    calibration.Load();
    int refused = 0;
    bench.onYield = [&] {
        if (bench.yields == 5) refused += calibration.AutoStartClicked() ? 0 : 1;
    };
    ASSERT_TRUE(calibration.AutoStartClicked());
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), CH1_PROBE_MESSAGE), 1);
}

TEST_F(AutoCalibrationTest, TheFirstStartSavesOnlyACalibrationThatRanToItsEnd) {
    const std::string installed =
        " 127 \r\n 127 \r\n 127 \r\n 127 \r\n 127 \r\n 127 \r\n 127 \r\n 127 \r\n 0 \r\n";
    auto fileContent = [] {
        std::ifstream file(CONFIG_FILE_NAME, std::ios::binary);
        std::stringstream content;
        content << file.rdbuf();
        return content.str();
    };
    // What a save of the values in use writes.
    auto savedContent = [&] {
        std::string content;
        for (int32_t value : {s.calOffsetA, s.calGainA, s.vposOffsetA, s.calOffsetB, s.calGainB,
                              s.vposOffsetB, s.vposGainA, s.vposGainB, 1})
            content += " " + std::to_string(value) + " \r\n";
        return content;
    };
    enum class Stored { Untouched, AtTheEnd, ByTheUser };
    struct Row {
        const char* name;
        // Done once, in the CH1 GAIN step; nothing when empty.
        std::function<void(AutoCalibration&, Bench&)> meanwhile;
        Stored stored;
        std::vector<std::string> messages;
    };
    const std::vector<Row> rows = {
        {"ran to its end",
         nullptr,
         Stored::AtTheEnd,
         {CH1_PROBE_MESSAGE, CH2_PROBE_MESSAGE, CAL_SUCCESS_MESSAGE}},
        {"EXIT",
         [](AutoCalibration& c, Bench&) { c.ExitClicked(); },
         Stored::Untouched,
         {CH1_PROBE_MESSAGE, FIRST_START_NOT_SAVED_MESSAGE}},
        {"close box",
         [](AutoCalibration& c, Bench&) { c.CloseRequested(); },
         Stored::Untouched,
         {CH1_PROBE_MESSAGE, FIRST_START_NOT_SAVED_MESSAGE}},
        {"no more captures",
         [](AutoCalibration&, Bench& b) { b.capturesLeft = 0; },
         Stored::Untouched,
         {CH1_PROBE_MESSAGE, NoCaptureMessage(AUTO_CAL_NAME), FIRST_START_NOT_SAVED_MESSAGE}},
        {"DATA SAVE, then EXIT",
         [](AutoCalibration& c, Bench&) {
             c.DataSaveClicked();
             c.ExitClicked();
         },
         Stored::ByTheUser,
         {CH1_PROBE_MESSAGE}},
    };

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vireo-first-start-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StateTest::SetUp();
        messages.clear();
        std::ofstream(CONFIG_FILE_NAME, std::ios::binary) << installed;
        Bench unit;
        SetWaitClock([&unit] { return unit.clock; });
        AutoCalibration window(unit);
        window.Load();
        std::string savedByUser;
        bool done = false;
        unit.onYield = [&] {
            if (done || !row.meanwhile || unit.captions.size() != 3) return;
            done = true;
            row.meanwhile(window, unit);
            savedByUser = fileContent();
        };
        EXPECT_TRUE(window.AutoStartClicked());
        const std::string expected = row.stored == Stored::AtTheEnd    ? savedContent()
                                     : row.stored == Stored::ByTheUser ? savedByUser
                                                                       : installed;
        EXPECT_EQ(window.FirstStartSave(), row.stored == Stored::AtTheEnd);
        EXPECT_EQ(fileContent(), expected);
        // Line 9: whether the next start calibrates again.
        EXPECT_TRUE(fileContent().ends_with(row.stored == Stored::Untouched ? " 0 \r\n" : " 1 \r\n"));
        EXPECT_EQ(messages, row.messages);
    }
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
}

TEST_F(AutoCalibrationTest, SlidersAndDataSave) {
    calibration.SliderMoved(6, 88);
    calibration.SliderMoved(3, 17);
    EXPECT_EQ(s.vposGainA, 88);
    EXPECT_EQ(s.calOffsetB, 17);

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vireo-calibration-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    s.calibrationStored = 0;
    EXPECT_TRUE(calibration.DataSaveClicked());
    std::ifstream file(CONFIG_FILE_NAME, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    EXPECT_EQ(content.str(), " 127 \r\n 127 \r\n 127 \r\n 17 \r\n 127 \r\n 127 \r\n 88 \r\n 0 \r\n 1 \r\n");
    EXPECT_TRUE(messages.empty());

    // A file that cannot be replaced is reported.
    std::filesystem::remove(CONFIG_FILE_NAME);
    std::filesystem::create_directory(CONFIG_FILE_NAME);
    EXPECT_FALSE(calibration.DataSaveClicked());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind(std::string(CONFIG_FILE_NAME) + " could not be saved: ", 0), 0u);

    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
}

}  // namespace vireo::test
