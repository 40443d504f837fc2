// The calibration window's logic without the window toolkit: the eight trim values on their
// sliders, manual changes, the automatic calibration against the instrument's calibration pin and
// saving to "Vireo.ini". Like automatic setup it works only through the program's own settings:
// it changes the state, waits for fresh captures and measures levels in the display buffer,
// moving one value by one step per pass until the measured level reaches its target.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "acquisition/InstrumentState.h"
#include "autoset/CaptureWait.h"

namespace vireo {

inline constexpr int CAL_SLIDER_COUNT = 8;
// The offset step puts 0 V of the calibration pin this many display counts above the grounded
// level (at the calibration's settings, centre position).
inline constexpr int32_t OFFSET_MARGIN = 5;

inline constexpr const char* CAL_CAPTION = "AUTO CAL MODE";
inline constexpr const char* CAN_NOT_CALCULATE_MESSAGE = "can not calculate";
inline constexpr const char* CH1_PROBE_MESSAGE = "CH1 Probe Connect CAL Pin";
inline constexpr const char* CH2_PROBE_MESSAGE = "CH2 Probe Connect CAL Pin";
inline constexpr const char* CAL_SUCCESS_MESSAGE = "SUCCESS";
inline constexpr const char* AUTO_CAL_NAME = "AUTO CAL";
inline constexpr const char* FIRST_START_NOT_SAVED_MESSAGE =
    "The first-start calibration did not finish, so nothing was saved to Vireo.ini. "
    "It runs again at the next start.";

// Slider1(k) shows the value of row k under its label; the value is line k + 1 of "Vireo.ini".
struct CalibrationRow {
    const char* caption;
    int32_t InstrumentState::*value;
};
inline constexpr std::array<CalibrationRow, CAL_SLIDER_COUNT> CALIBRATION_ROWS = {{
    {"CH1 OFFSET", &InstrumentState::calOffsetA},
    {"CH1 GAIN", &InstrumentState::calGainA},
    {"CH1 V-OFFSET", &InstrumentState::vposOffsetA},
    {"CH2 OFFSET", &InstrumentState::calOffsetB},
    {"CH2 GAIN", &InstrumentState::calGainB},
    {"CH2 V-OFFSET", &InstrumentState::vposOffsetB},
    {"CH1 V-GAIN", &InstrumentState::vposGainA},
    {"CH2 V-GAIN ", &InstrumentState::vposGainB},
}};
// The sliders from the top of the window down: each channel's rows together.
inline constexpr std::array<int, CAL_SLIDER_COUNT> CALIBRATION_ROW_ORDER = {0, 1, 2, 6, 3, 4, 5, 7};

// What the calibration window's logic needs from the window.
class CalibrationWindowHost : public CaptureWaitHost {
public:
    virtual void SetCaption(const std::string& caption) = 0;
    // Moves the sliders (indexed as Slider1) without raising their handlers.
    virtual void ShowSliderPositions(const std::array<int32_t, CAL_SLIDER_COUNT>& positions) = 0;
    virtual void EnableSliders(bool enabled) = 0;
    // Closes and unloads the window.
    virtual void CloseWindow() = 0;
    // Ends the program at once ("can not calculate").
    virtual void EndProgram() = 0;
};

struct CalibrationChannel;

class AutoCalibration {
public:
    explicit AutoCalibration(CalibrationWindowHost& host) : host_(host) {}

    // The window's events.
    void Load();
    // AUTO START: the whole sequence. Returns false when it was refused because a sequence or an
    // automatic setup is already running.
    bool AutoStartClicked();
    // DATA SAVE: writes "Vireo.ini"; a failure is reported and returns false.
    bool DataSaveClicked();
    // The DATA SAVE that follows the unattended first-start calibration. Only a sequence that ran to
    // its end is saved: one stopped by EXIT, the close box or a wait that gave up is no calibration,
    // so nothing is written, the user is told, and the next start calibrates again. A DATA SAVE the
    // user pressed meanwhile stands. A program that is ending saves nothing. Returns whether the
    // file was written here.
    bool FirstStartSave();
    void ExitClicked();
    // The close box (or the system) wants the window closed. Returns whether it may close now;
    // during a sequence it closes when the sequence has taken its abort path.
    bool CloseRequested();
    void SliderMoved(int slider, int32_t position);

    // True once the program has been ended from here ("can not calculate") or is ending: nothing
    // more is to be done with this window.
    bool ProgramEnded() const { return ended_; }

    // The window's procedures.
    void cal_ch1_offset();
    void cal_ch1_gain();
    void cal_ch1_vposi_offset();
    void cal_ch1_vposi_gain();
    void cal_ch2_offset();
    void cal_ch2_gain();
    void cal_ch2_vposi_offset();
    void cal_ch2_vposi_gain();
    void min_value_cal_ch1();
    void max_value_cal_ch1();
    void min_value_cal_ch2();
    void max_value_cal_ch2();
    // Checks the eight values and shows them on the sliders; a value outside 0..254 shows
    // "can not calculate", ends the program and returns false.
    bool cal_setting_data_view();
    void cal_defult_init();
    void cal_defult_val();

    // The window's variables.
    int32_t calibrating = 0;
    int32_t abortRequested = 0;
    int32_t offsetMargin = 0;
    int32_t offsetTargetA = 0, offsetTargetB = 0;
    int32_t lowLevel = 0, highLevel = 0;

private:
    void RunSequence();
    void OffsetStep(const CalibrationChannel& channel);
    void GainStep(const CalibrationChannel& channel);
    void PositionStep(const CalibrationChannel& channel, bool gainStep);
    void StepSettings(const CalibrationChannel& channel, int32_t coupling, int32_t position);
    // Waits for n captures (clearing captureCount first or not); false sends the sequence on its
    // abort path.
    bool WaitCaptures(int32_t n, bool clearFirst);
    bool Continues() const { return !ended_ && abortRequested == 0; }
    void Leave();
    // Writes "Vireo.ini"; a failure is reported and returns false.
    bool Save();

    CalibrationWindowHost& host_;
    bool ended_ = false;
    bool waitFailed_ = false;   // a wait gave up: the rest of the sequence does not wait again
    bool finished_ = false;     // the last sequence ran through its eight steps and the final trims
    bool savedByUser_ = false;  // the user's DATA SAVE wrote the file since the window was loaded
};

// The levels the calibration measures on entries 1..498 of a display buffer: the mean, and the
// means of the entries at or below it and at or above it, each rounded to the nearest integer,
// ties to even.
int32_t MeasuredMean(const DisplayBuffer& display);
int32_t MeasuredLowLevel(const DisplayBuffer& display);
int32_t MeasuredHighLevel(const DisplayBuffer& display);

}  // namespace vireo
