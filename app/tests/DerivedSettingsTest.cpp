/*
 * Puts chosen values into the shared state s, runs DeriveSettings, DeriveZoomStep or DelayCount,
 * and compares the result with tables of worked values. DeriveSettings writes back into its own
 * inputs, correcting timebaseB and sometimes switching showA on, so a row has to set again
 * whatever it relies on, or reset the state. DeriveZoomStep may leave its outputs untouched, so
 * marker values are stored before it is called.
 */
#include "StateFixture.h"
#include "acquisition/DerivedSettings.h"

namespace vireo::test {

using DerivedSettingsTest = StateTest;

TEST_F(DerivedSettingsTest, InputBytes) {
    struct Case {
        const char* name;
        int voltsDiv, coupling, source, couple;
        int byteA, byteB;
    };
    // Both channels get equal settings, so a difference between the bytes comes from the trigger:
    // EXT adds 64 to byte A, TV-V adds 64 to byte B, TV-H adds 128 to both. AC coupling adds 8,
    // ground 4 and DC nothing, so the first row gives 104 and 40.
    const Case cases[] = {
        {"50mV AC EXT", 2, COUPLING_AC, SOURCE_EXT, TRIGCOUPLE_AC, 0x20 + 8 + 64, 0x20 + 8},
        {"10mV DC CH1", 0, COUPLING_DC, SOURCE_CH1, TRIGCOUPLE_AC, 0x01, 0x01},
        {"5V GND CH2 TV-H", 8, COUPLING_GND, SOURCE_CH2, TRIGCOUPLE_TVH, 0x33 + 4 + 128, 0x33 + 4 + 128},
        {"1V AC CH1 TV-V", 6, COUPLING_AC, SOURCE_CH1, TRIGCOUPLE_TVV, 0x31 + 8, 0x31 + 8 + 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.voltsDivA = s.voltsDivB = c.voltsDiv;
        s.couplingA = s.couplingB = c.coupling;
        s.triggerSource = c.source;
        s.triggerCouple = c.couple;
        DeriveSettings();
        EXPECT_EQ(s.inputByteA, c.byteA);
        EXPECT_EQ(s.inputByteB, c.byteB);
    }
}

TEST_F(DerivedSettingsTest, ZoomRatioAndStep) {
    struct Case {
        const char* name;
        int timebaseA, timebaseB;
        double ratio;
        int correctedB, decimation, clockCode, zoomStep, mainTenths, overviewTenths;
    };
    // The ratio is ten times TIME A over TIME B: 10uS over 0.5uS is 20 times, hence 200. Over 5nS
    // it would be 20000, so it is held at 1000 and timebaseB moves to index 4, the 0.1uS that
    // matches 1000.
    const Case cases[] = {
        {"10uS over 0.5uS", 10, 6, 200, 6, 10, 1, 1, 20, 10},
        {"2uS over 0.1uS", 8, 4, 200, 4, 4, 0, 1, 50, 10},
        {"0.5uS over 50nS", 6, 3, 100, 3, 1, 0, 1, 100, 10},
        {"TIME B slower is corrected", 10, 12, 10, 10, 10, 1, 10, 10, 10},
        {"10uS over 5nS clamps to 1000", 10, 0, 1000, 4, 10, 1, 1, 100, 10},
        {"ratio exactly 1000 stays", 10, 4, 1000, 4, 10, 1, 1, 100, 10},
        {"1mS over 0.5mS", 16, 15, 20, 15, 10, 9, 5, 10, 10},
        {"1mS over 0.2mS", 16, 14, 50, 14, 10, 9, 2, 10, 10},
        {"1mS over 0.1mS", 16, 13, 100, 13, 10, 9, 1, 10, 10},
        {"2uS over 1uS", 8, 7, 20, 7, 4, 0, 2, 10, 10},
        {"1uS over 0.5uS", 7, 6, 20, 6, 2, 0, 1, 10, 10},
        {"5nS", 0, 0, 10, 0, 1, 0, 1, 1000, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A full reset per row is needed because DeriveSettings overwrites timebaseB and can keep
        // an earlier zoomStep.
        ResetState();
        InitTables();
        s.timebaseIndex = c.timebaseA;
        s.timebaseB = c.timebaseB;
        DeriveSettings();
        EXPECT_DOUBLE_EQ(s.zoomRatio, c.ratio);
        EXPECT_EQ(s.timebaseB, c.correctedB);
        EXPECT_EQ(s.decimation, c.decimation);
        EXPECT_EQ(s.clockCode, c.clockCode);
        EXPECT_EQ(s.zoomStep, c.zoomStep);
        EXPECT_EQ(s.mainGraph.zoomTenths, c.mainTenths);
        EXPECT_EQ(s.overviewGraph.zoomTenths, c.overviewTenths);
        EXPECT_EQ(s.secondGraph.zoomTenths, c.overviewTenths);
    }
}

TEST_F(DerivedSettingsTest, ZoomStepTable) {
    struct Case {
        int d, p, zoomStep, tenths;
    };
    // Magnification p / 10 is split into d / zoomStep and tenths / 10. For d 10 and p 40 that is
    // 10 / 5 = 2 times 20 / 10 = 2, giving 4. Fractions of a tenth are dropped: d 4 and p 250 need
    // 6.25, stored as 62.
    const Case cases[] = {
        {10, 10, 10, 10}, {10, 20, 5, 10}, {10, 25, 4, 10}, {10, 40, 5, 20}, {10, 50, 2, 10},
        {10, 100, 1, 10}, {10, 250, 1, 25}, {10, 1000, 1, 100}, {10, 125, 1, 12},
        {4, 10, 4, 10},   {4, 20, 2, 10},  {4, 25, 4, 25},  {4, 40, 1, 10},  {4, 50, 1, 12},
        {4, 250, 1, 62},  {2, 10, 2, 10},  {2, 20, 1, 10},  {2, 25, 1, 12},  {2, 500, 1, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "d " << c.d << " p " << c.p);
        s.zoomStep = -1;
        s.mainGraph.zoomTenths = -1;
        DeriveZoomStep(c.d, c.p);
        EXPECT_EQ(s.zoomStep, c.zoomStep);
        EXPECT_EQ(s.mainGraph.zoomTenths, c.tenths);
    }
    s.timebaseB = 2;
    DeriveZoomStep(1, 77);
    EXPECT_EQ(s.zoomStep, 1);
    EXPECT_EQ(s.mainGraph.zoomTenths, 250);
}

TEST_F(DerivedSettingsTest, CombinationsWithoutRowLeaveValues) {
    // 7 and 33 occur in no row of the zoom tables, so finding them afterwards shows that nothing
    // was written.
    const int unchanged[][2] = {{10, 30}, {10, 60}, {10, 15}, {4, 30}, {2, 15}, {0, 100}, {3, 10}};
    for (const auto& c : unchanged) {
        s.zoomStep = 7;
        s.mainGraph.zoomTenths = 33;
        DeriveZoomStep(c[0], c[1]);
        EXPECT_EQ(s.zoomStep, 7) << c[0] << "/" << c[1];
        EXPECT_EQ(s.mainGraph.zoomTenths, 33) << c[0] << "/" << c[1];
    }
    // 30 S/div over 1 S/div: ratio 300 at decimation 10 has a row; 30 over 10 S/div gives 30, which
    // has none.
    s.zoomStep = 7;
    s.mainGraph.zoomTenths = 33;
    s.timebaseIndex = 29;
    s.timebaseB = 28;
    DeriveSettings();
    EXPECT_EQ(s.zoomRatioRounded, 30);
    EXPECT_EQ(s.zoomStep, 7);
    EXPECT_EQ(s.mainGraph.zoomTenths, 33);
}

TEST_F(DerivedSettingsTest, ChannelModePrecedence) {
    struct Case {
        const char* name;
        int showA, showB, add, xy, sub;
        int mode, showAAfter;
    };
    // SUB and X-Y each win over ADD. showA is forced on only when no channel and no combination is
    // chosen; SUB or X-Y alone leaves it at 0.
    const Case cases[] = {
        {"A", 1, 0, 0, 0, 0, MODE_A, 1},          {"B", 0, 1, 0, 0, 0, MODE_B, 0},
        {"A and B", 1, 1, 0, 0, 0, MODE_AB, 1},   {"none forces A", 0, 0, 0, 0, 0, MODE_A, 1},
        {"ADD", 1, 1, 1, 0, 0, MODE_ADD, 1},      {"SUB", 0, 0, 0, 0, 1, MODE_SUB, 0},
        {"SUB over ADD", 1, 0, 1, 0, 1, MODE_SUB, 1}, {"X-Y with ADD", 1, 0, 1, 1, 0, MODE_XY, 1},
        {"X-Y alone", 0, 0, 0, 1, 0, MODE_XY, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.showA = c.showA;
        s.showB = c.showB;
        s.mathAdd = c.add;
        s.xyMode = c.xy;
        s.mathSub = c.sub;
        DeriveSettings();
        EXPECT_EQ(s.channelMode, c.mode);
        EXPECT_EQ(s.showA, c.showAAfter);
    }
}

TEST_F(DerivedSettingsTest, DelayCountRoundsToEven) {
    struct Case {
        int timebase, windowPosition, delay;
    };
    // At index 0 the position counts in hundredths: 250 is 2.5 and 150 is 1.5, and both round to
    // the even 2. Rounding halves up would give 3 for the first.
    const Case cases[] = {{10, 45, 45}, {2, 45, 2}, {0, 250, 2}, {0, 150, 2}, {2, 0, 0}, {5, 5, 2}};
    for (const Case& c : cases) {
        s.timebaseIndex = c.timebase;
        s.windowPosition = c.windowPosition;
        EXPECT_EQ(DelayCount(), c.delay) << c.timebase << "/" << c.windowPosition;
    }
}

}  // namespace vireo::test
