#include "StateFixture.h"

namespace vireo::test {

using InstrumentStateTest = StateTest;

TEST_F(InstrumentStateTest, DefaultsAfterInitTables) {
    EXPECT_EQ(s.timebaseIndex, 10);
    EXPECT_EQ(s.sampleRateLabels[s.timebaseIndex], "50MS/s");
    EXPECT_EQ(s.timebaseB, 6);
    EXPECT_EQ(s.voltsDivA, 8);
    EXPECT_EQ(s.voltsDivB, 8);
    EXPECT_DOUBLE_EQ(s.voltsPerDivTable[s.voltsDivA], 5.0);
    EXPECT_STREQ(VOLTS_LABELS_1X[s.voltsDivA], "5V");
    EXPECT_STREQ(VOLTS_LABELS_10X[s.voltsDivA], "50V");
    EXPECT_EQ(s.couplingA, COUPLING_AC);
    EXPECT_EQ(s.couplingB, COUPLING_AC);
    EXPECT_EQ(s.showA, 1);
    EXPECT_EQ(s.showB, 0);
    EXPECT_EQ(s.mathAdd + s.xyMode + s.mathSub, 0);
    EXPECT_EQ(s.triggerMode, TRIGGER_AUTO);
    EXPECT_EQ(s.triggerSource, SOURCE_CH1);
    EXPECT_EQ(s.triggerSlope, 0);
    EXPECT_EQ(s.triggerCouple, TRIGCOUPLE_AC);
    EXPECT_EQ(s.positionA, 127);
    EXPECT_EQ(s.positionB, 127);
    EXPECT_EQ(s.triggerLevel, 127);
    EXPECT_EQ(s.probeFactor, 1);
    EXPECT_EQ(s.dualWindow, 1);
    EXPECT_EQ(s.scrollMode + s.fftView + s.dualShown + s.failSafeActive, 0);
    for (int value : {s.calOffsetA, s.calGainA, s.calOffsetB, s.calGainB, s.vposOffsetA, s.vposOffsetB})
        EXPECT_EQ(value, 127);
    EXPECT_EQ(s.vposGainA, 0);
    EXPECT_EQ(s.vposGainB, 0);
    for (const GraphRecord* record : {&s.mainGraph, &s.overviewGraph, &s.secondGraph}) {
        EXPECT_EQ(record->sampleStep, 1);
        EXPECT_EQ(record->dotMode, 0);
        EXPECT_EQ(record->zoomTenths, 1);
        EXPECT_EQ(record->interpolate, 1);
        EXPECT_EQ(record->gridOn, 1);
        EXPECT_EQ(record->hidden, 0);
    }
}

TEST_F(InstrumentStateTest, InitTablesLeavesBookkeepingAndBuffersAlone) {
    ResetState();
    s.stopped = 1;
    s.settingsChanged = 1;
    s.captureCount = 9;
    s.calibrationStored = 1;
    s.rawSamplesA[3] = 200;
    InitTables();
    EXPECT_EQ(s.stopped, 1);
    EXPECT_EQ(s.settingsChanged, 1);
    EXPECT_EQ(s.captureCount, 9);
    EXPECT_EQ(s.calibrationStored, 1);
    EXPECT_EQ(s.rawSamplesA[3], 200);
}

TEST_F(InstrumentStateTest, TimebaseTableRows) {
    struct Row {
        int index;
        const char* label;
        double secondsPerDiv;
        const char* rate;
        int interpolation, decimation, clockCode;
    };
    const Row rows[] = {
        {0, "5nS", 5e-9, "100MS/s", 1000, 1, 0},    {6, "0.5uS", 5e-7, "100MS/s", 10, 1, 0},
        {9, "5uS", 5e-6, "100MS/s", 10, 10, 0},     {16, "1mS", 1e-3, "500KS/s", 10, 10, 9},
        {24, "0.5S", 0.5, "1KS/s", 10, 10, 20},     {25, "1S", 1, "50S/s", 10, 10, 20},
        {35, "1Hour", 3600, "0.013S/s", 10, 10, 20}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_STREQ(TIMEBASE_LABELS[row.index], row.label);
        EXPECT_DOUBLE_EQ(s.secondsPerDivTable[row.index], row.secondsPerDiv);
        EXPECT_EQ(s.sampleRateLabels[row.index], row.rate);
        EXPECT_EQ(s.interpolationTable[row.index], row.interpolation);
        EXPECT_EQ(s.decimationTable[row.index], row.decimation);
        EXPECT_EQ(s.clockCodeTable[row.index], row.clockCode);
    }
    EXPECT_FALSE(IsRollTimebase(24));
    EXPECT_TRUE(IsRollTimebase(25));
    for (int i = 36; i <= 39; ++i) EXPECT_EQ(s.sampleRateLabels[i], "0.013S/s");
    EXPECT_EQ(s.sampleRateLabels[40], "");
    for (int i = 36; i <= 40; ++i) {
        EXPECT_EQ(s.secondsPerDivTable[i], 0.0);
        EXPECT_EQ(s.interpolationTable[i], 0);
        EXPECT_EQ(s.decimationTable[i], 0);
        EXPECT_EQ(s.clockCodeTable[i], 0);
    }
}

TEST_F(InstrumentStateTest, GainCodes) {
    const int expected[] = {0x01, 0x02, 0x20, 0x21, 0x22, 0x30, 0x31, 0x32, 0x33};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(s.gainCodeTable[i], expected[i]) << i;
    for (int i = 9; i < GAIN_CODE_TABLE_SIZE; ++i) EXPECT_EQ(s.gainCodeTable[i], 0) << i;
}

}  // namespace vireo::test
