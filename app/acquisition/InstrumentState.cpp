#include "InstrumentState.h"

namespace vireo {

InstrumentState state;

const std::array<const char*, TIMEBASE_COUNT> TIMEBASE_LABELS = {
    "5nS",  "10nS", "20nS", "50nS", "0.1uS", "0.2uS", "0.5uS", "1uS",   "2uS",
    "5uS",  "10uS", "20uS", "50uS", "0.1mS", "0.2mS", "0.5mS", "1mS",   "2mS",
    "5mS",  "10mS", "20mS", "50mS", "0.1S",  "0.2S",  "0.5S",  "1S",    "2S",
    "5S",   "10S",  "30S",  "1min", "2min",  "5min",  "10min", "30min", "1Hour"};

const std::array<const char*, VOLTS_DIV_COUNT> VOLTS_LABELS_1X = {
    "10mV", "20mV", "50mV", "0.1V", "0.2V", "0.5V", "1V", "2V", "5V"};
const std::array<const char*, VOLTS_DIV_COUNT> VOLTS_LABELS_10X = {
    "0.1V", "0.2V", "0.5V", "1V", "2V", "5V", "10V", "20V", "50V"};

namespace {

struct TimebaseRow {
    double secondsPerDiv;
    const char* rateLabel;
    int32_t interpolation;
    int32_t decimation;
    int32_t clockCode;
};

constexpr std::array<TimebaseRow, TIMEBASE_COUNT> TIMEBASE_ROWS = {{
    {5e-9, "100MS/s", 1000, 1, 0},  {1e-8, "100MS/s", 500, 1, 0},    {2e-8, "100MS/s", 250, 1, 0},
    {5e-8, "100MS/s", 100, 1, 0},   {1e-7, "100MS/s", 50, 1, 0},     {2e-7, "100MS/s", 25, 1, 0},
    {5e-7, "100MS/s", 10, 1, 0},    {1e-6, "100MS/s", 10, 2, 0},     {2e-6, "100MS/s", 10, 4, 0},
    {5e-6, "100MS/s", 10, 10, 0},   {1e-5, "50MS/s", 10, 10, 1},     {2e-5, "25MS/s", 10, 10, 2},
    {5e-5, "10MS/s", 10, 10, 4},    {1e-4, "5MS/s", 10, 10, 5},      {2e-4, "2.5MS/s", 10, 10, 6},
    {5e-4, "1MS/s", 10, 10, 8},     {1e-3, "500KS/s", 10, 10, 9},    {2e-3, "250KS/s", 10, 10, 10},
    {5e-3, "100KS/s", 10, 10, 12},  {1e-2, "50KS/s", 10, 10, 13},    {2e-2, "25KS/s", 10, 10, 14},
    {5e-2, "10KS/s", 10, 10, 16},   {0.1, "5KS/s", 10, 10, 17},      {0.2, "2.5KS/s", 10, 10, 18},
    {0.5, "1KS/s", 10, 10, 20},     {1, "50S/s", 10, 10, 20},        {2, "25S/s", 10, 10, 20},
    {5, "10S/s", 10, 10, 20},       {10, "5S/s", 10, 10, 20},        {30, "1.66S/s", 10, 10, 20},
    {60, "0.83S/s", 10, 10, 20},    {120, "0.41S/s", 10, 10, 20},    {300, "0.16S/s", 10, 10, 20},
    {600, "0.08S/s", 10, 10, 20},   {1800, "0.027S/s", 10, 10, 20},  {3600, "0.013S/s", 10, 10, 20},
}};

constexpr std::array<double, VOLTS_DIV_COUNT> VOLTS_PER_DIV = {0.01, 0.02, 0.05, 0.1, 0.2,
                                                               0.5,  1,    2,    5};
constexpr std::array<int32_t, VOLTS_DIV_COUNT> GAIN_CODES = {0x01, 0x02, 0x20, 0x21, 0x22,
                                                             0x30, 0x31, 0x32, 0x33};
constexpr int LAST_RATE_LABEL = 39;  // entries 36..39 repeat the slowest label; 40 stays empty

void SetScreenRecordDefaults(GraphRecord& record) {
    record.sampleStep = 1;
    record.dotMode = 0;
    record.zoomTenths = 1;
    record.interpolate = 1;
    record.gridOn = 1;
}

}  // namespace

void ResetState() { state = InstrumentState{}; }

void InitTables() {
    InstrumentState& s = state;
    s.voltsDivA = 8;
    s.voltsDivB = 8;

    s.positionA = s.positionB = s.triggerLevel = CENTRE_LEVEL;
    s.calOffsetA = s.calGainA = s.calOffsetB = s.calGainB = CENTRE_LEVEL;
    s.vposOffsetA = s.vposOffsetB = CENTRE_LEVEL;

    SetScreenRecordDefaults(s.mainGraph);
    SetScreenRecordDefaults(s.overviewGraph);
    SetScreenRecordDefaults(s.secondGraph);

    s.timebaseB = 6;
    s.timebaseIndex = 10;

    s.triggerMode = TRIGGER_AUTO;
    s.triggerSource = SOURCE_CH1;
    s.triggerSlope = 0;
    s.triggerCouple = TRIGCOUPLE_AC;

    s.dualWindow = 1;
    s.scrollMode = s.fftView = s.dualShown = s.failSafeActive = 0;

    s.showA = 1;
    s.showB = s.mathAdd = s.xyMode = s.mathSub = 0;

    s.couplingA = COUPLING_AC;
    s.couplingB = COUPLING_AC;
    s.probeFactor = 1;

    s.gainCodeTable.fill(0);
    for (int i = 0; i < VOLTS_DIV_COUNT; ++i) s.gainCodeTable[i] = GAIN_CODES[i];
    s.secondsPerDivTable.fill(0.0);
    s.interpolationTable.fill(0);
    s.decimationTable.fill(0);
    s.clockCodeTable.fill(0);
    for (int i = 0; i < TIMEBASE_COUNT; ++i) {
        s.secondsPerDivTable[i] = TIMEBASE_ROWS[i].secondsPerDiv;
        s.interpolationTable[i] = TIMEBASE_ROWS[i].interpolation;
        s.decimationTable[i] = TIMEBASE_ROWS[i].decimation;
        s.clockCodeTable[i] = TIMEBASE_ROWS[i].clockCode;
    }
    for (int i = 0; i < VOLTS_DIV_COUNT; ++i) s.voltsPerDivTable[i] = VOLTS_PER_DIV[i];
    for (int i = 0; i < TABLE_SIZE; ++i) {
        s.sampleRateLabels[i] = i < TIMEBASE_COUNT      ? TIMEBASE_ROWS[i].rateLabel
                                : i <= LAST_RATE_LABEL ? TIMEBASE_ROWS[TIMEBASE_COUNT - 1].rateLabel
                                                       : "";
    }
}

}  // namespace vireo
