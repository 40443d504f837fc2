// The program-wide instrument state: settings, derived values, acquisition bookkeeping, sample
// buffers, calibration values, screen records and the constant tables. One instance, `state`,
// read and written directly by every part of the program on the user-interface thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "graphrecord.h"

namespace vireo {

inline constexpr int SAMPLES_PER_BLOCK = 1105;  // samples of one block load
inline constexpr int RAW_BUFFER_SIZE = 1301;
inline constexpr int DISPLAY_BUFFER_SIZE = 1011;
inline constexpr int ROLL_LENGTH = 500;         // roll samples shown, entries 0..499
inline constexpr int SAMPLES_PER_SCREEN = 500;  // 10 divisions of 50 stored samples
inline constexpr int SAMPLES_PER_DIVISION = 50;
inline constexpr int TABLE_SIZE = 41;           // entries of the timebase tables
inline constexpr int TIMEBASE_COUNT = 36;       // timebase rows 0..35
inline constexpr int FIRST_ROLL_TIMEBASE = 25;  // 1 s/div and slower roll
inline constexpr int VOLTS_DIV_COUNT = 9;
inline constexpr int GAIN_CODE_TABLE_SIZE = 17;
inline constexpr int CENTRE_LEVEL = 127;  // sample value of the centre line; positions' centre
inline constexpr int MAX_LEVEL = 254;     // positions and trigger level run 0..254
inline constexpr int COUNTS_PER_DIVISION = 32;
inline constexpr int32_t CAL_MIN_VALUE = 0;  // the trims the instrument takes
inline constexpr int32_t CAL_MAX_VALUE = 254;
inline constexpr int PORT_BASE = 888;  // LPT1, passed to every port-link call
inline constexpr int IDENTIFICATION_BYTE = 85;

enum Coupling : int32_t { COUPLING_DC = 0, COUPLING_AC = 1, COUPLING_GND = 2 };
enum TriggerMode : int32_t { TRIGGER_AUTO = 0, TRIGGER_NORM = 1, TRIGGER_SINGLE = 2 };
enum TriggerSource : int32_t { SOURCE_CH1 = 0, SOURCE_CH2 = 1, SOURCE_EXT = 2 };
enum TriggerCouple : int32_t { TRIGCOUPLE_AC = 0, TRIGCOUPLE_TVH = 1, TRIGCOUPLE_TVV = 2 };
enum ChannelMode : int32_t {
    MODE_NONE = 0,
    MODE_A = 1,
    MODE_B = 2,
    MODE_AB = 3,
    MODE_ADD = 4,
    MODE_XY = 5,
    MODE_SUB = 6,
};

using RawBuffer = std::array<int32_t, RAW_BUFFER_SIZE>;
using DisplayBuffer = std::array<int32_t, DISPLAY_BUFFER_SIZE>;

struct InstrumentState {
    // User settings.
    int32_t timebaseIndex = 0;
    int32_t timebaseB = 0;
    int32_t voltsDivA = 0, voltsDivB = 0;
    int32_t couplingA = 0, couplingB = 0;
    int32_t groundA = 0, groundB = 0;
    int32_t positionA = 0, positionB = 0;
    int32_t triggerLevel = 0;
    int32_t triggerMode = 0;
    int32_t triggerSource = 0;
    int32_t triggerSlope = 0;
    int32_t triggerCouple = 0;
    int32_t showA = 0, showB = 0;
    int32_t mathAdd = 0, xyMode = 0, mathSub = 0;
    int32_t probeFactor = 0;
    int32_t windowPosition = 0;
    int32_t dualWindow = 0;
    int32_t scrollMode = 0;
    int32_t fftView = 0;
    int32_t failSafeActive = 0;

    // Derived settings.
    int32_t channelMode = 0;
    int32_t inputByteA = 0, inputByteB = 0;
    int32_t clockCode = 0;
    int32_t decimation = 0;
    int32_t zoomStep = 0;
    int32_t delayCount = 0;
    double zoomRatio = 0.0;
    int32_t zoomRatioRounded = 0;
    int32_t dualShown = 0;
    int32_t autoSetupBusy = 0;  // 1 while automatic setup searches: the dual screens are left as they are

    // Acquisition bookkeeping.
    intptr_t deviceHandle = 0;
    int32_t lastResult = 0;
    int32_t stopped = 0;
    int32_t settingsChanged = 0;
    int32_t singleShotState = 0;
    int32_t channelSelect = 0;
    int32_t alternateToB = 0;
    int32_t pollCount = 0;
    int32_t cyclesWithoutData = 0;
    int32_t captureCount = 0;
    double rollClockA = 0.0, rollClockB = 0.0;
    int32_t connectFailCount = 0;
    int32_t calibrationStored = 0;
    int32_t instrumentConnected = 0;
    // Watchdog of an idle unit at a block timebase: 1 while every cycle since `blockIdleSince`
    // (a Now() reading) found the unit idle there without a settings change.
    int32_t blockIdling = 0;
    double blockIdleSince = 0.0;
    // 1 from a waveform load until the next ApplySettingsToControls: the roll buffers hold the
    // file's recording, which that call keeps at a roll timebase instead of starting the trace over.
    int32_t rollRecordingLoaded = 0;
    // The settings the roll trace was last started under, as ApplySettingsToControls compares them;
    // empty until its first call. A call that changes none of them keeps the trace and its clocks.
    std::vector<int32_t> rollTraceSettings;
    // Roll entries at the start of each trace (0..ROLL_LENGTH) that no read has reached since the
    // trace was started over: the recorded samples are entries rollEmpty..499. Starting a trace over
    // sets ROLL_LENGTH; each read takes one off; 0 means the whole trace holds samples (as a
    // loaded recording does).
    int32_t rollEmptyA = 0, rollEmptyB = 0;

    // Sample buffers.
    RawBuffer rawSamplesA{}, rawSamplesB{};
    DisplayBuffer rollSamplesA{}, rollSamplesB{};
    DisplayBuffer displayA{}, displayB{};

    // Calibration values.
    int32_t calOffsetA = 0, calGainA = 0;
    int32_t calOffsetB = 0, calGainB = 0;
    int32_t vposOffsetA = 0, vposOffsetB = 0;
    int32_t vposGainA = 0, vposGainB = 0;

    // Screen records.
    GraphRecord mainGraph{}, overviewGraph{}, secondGraph{}, knobGraph{}, captureRect{};

    // Constant tables, filled by InitTables.
    std::array<double, TABLE_SIZE> secondsPerDivTable{};
    std::array<std::string, TABLE_SIZE> sampleRateLabels{};
    std::array<int32_t, TABLE_SIZE> interpolationTable{};
    std::array<int32_t, TABLE_SIZE> decimationTable{};
    std::array<int32_t, TABLE_SIZE> clockCodeTable{};
    std::array<double, VOLTS_DIV_COUNT> voltsPerDivTable{};
    std::array<int32_t, GAIN_CODE_TABLE_SIZE> gainCodeTable{};
};

// The program's one instance.
extern InstrumentState state;

// Puts every variable back to its start value (0), as at program start, before InitTables.
void ResetState();

// Sets the defaults and fills the constant tables; called once by start-up.
void InitTables();

// Labels of the timebase lists, rows 0..35 ("5nS" .. "1Hour").
extern const std::array<const char*, TIMEBASE_COUNT> TIMEBASE_LABELS;
// Labels of the volts/div lists for the 1:1 and the 10:1 probe.
extern const std::array<const char*, VOLTS_DIV_COUNT> VOLTS_LABELS_1X;
extern const std::array<const char*, VOLTS_DIV_COUNT> VOLTS_LABELS_10X;

inline bool IsRollTimebase(int32_t timebaseIndex) {
    return timebaseIndex >= FIRST_ROLL_TIMEBASE;
}

}  // namespace vireo
