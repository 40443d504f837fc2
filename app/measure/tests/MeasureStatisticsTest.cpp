// Statistics over captures: a known sequence of captures, starting over on a settings change, the
// texts of the table and its copy for the clipboard.
#include <cmath>
#include <string>

#include "StateFixture.h"
#include "measure/MeasureStatistics.h"

namespace vireo::test {

namespace {

// A capture of channel A alone whose frequency and maximum read as given.
Measurements Capture(double frequency, double maximum) {
    // Channel B is left as a default Measurements has it, and so are the readings not set here.
    // The tests look only at frequency, maximum, rise time and the pair rows.
    Measurements m;
    m.a.shown = true;
    m.a.readings[static_cast<size_t>(Quantity::Frequency)] = Reading::Of(frequency);
    m.a.readings[static_cast<size_t>(Quantity::Maximum)] = Reading::Of(maximum);
    // A bound instead of a value, so the tests can check that it is displayed but left out of the
    // count.
    m.a.readings[static_cast<size_t>(Quantity::RiseTime)] = Reading::Below(60e-6);
    m.pair = {Reading::Without(NO_CHANNEL_B_TEXT), Reading::Without(NO_CHANNEL_B_TEXT)};
    return m;
}

// Returns a reference to the row, not a copy, so the tests look the row up again after each Add or
// Reset.
const StatisticsRow& Row(const MeasurementStatistics& statistics, const std::string& caption) {
    for (const StatisticsRow& row : statistics.Rows())
        if (row.caption == caption) return row;
    // A miss still has to return a valid reference, hence the static empty row. ADD_FAILURE marks
    // the test failed without leaving the function, which a fatal assertion could not do here
    // because the function returns a value.
    static const StatisticsRow none;
    ADD_FAILURE() << "no row " << caption;
    return none;
}

}  // namespace

TEST(MeasureStatisticsTest, KnownSequenceOfCaptures) {
    MeasurementStatistics statistics;
    // The same settings go into every Add, since a change would start a new set.
    const MeasuredSettings settings;
    // Frequencies far from zero with small differences: a sum of squares would lose them.
    const double frequencies[] = {1e6 + 0.1, 1e6 + 0.2, 1e6 + 0.3, 1e6 + 0.6};
    // Mean 2.5, deviations -1.5, -0.5, 0.5 and 1.5. Their squares add up to 5, and 5 / 4 = 1.25
    // has the root 1.118, shown as "1.12 V".
    const double maxima[] = {1.0, 2.0, 3.0, 4.0};
    for (int i = 0; i < 4; ++i) statistics.Add(Capture(frequencies[i], maxima[i]), settings);
    EXPECT_EQ(statistics.Captures(), 4);
    // One shown channel gives one row per quantity, and the pair rows are there even without
    // channel B.
    ASSERT_EQ(statistics.Rows().size(), QUANTITY_COUNT + PAIR_QUANTITY_COUNT);

    const RunningStatistics& f = Row(statistics, "CH.A Frequency").values;
    EXPECT_EQ(f.count, 4);
    // Doubles near 1e6 lie about 1.2e-10 apart, so 1e-9 allows only a few rounding steps. Near
    // 1e12, where the squares would be, they lie about 1.2e-4 apart.
    EXPECT_NEAR(f.mean, 1e6 + 0.3, 1e-9);
    EXPECT_DOUBLE_EQ(f.minimum, 1e6 + 0.1);
    EXPECT_DOUBLE_EQ(f.maximum, 1e6 + 0.6);
    // The squares 0.04, 0.01, 0 and 0.09 add up to 0.14. Dividing by the count of 4, not by 3,
    // gives 0.035.
    EXPECT_NEAR(f.Deviation(), std::sqrt(0.035), 1e-9);  // deviations -0.2, -0.1, 0, 0.3

    const StatisticsRow& maximum = Row(statistics, "CH.A Maximum");
    const std::array<std::string, STATISTICS_COLUMN_COUNT> texts = {"4.00 V", "2.50 V", "1.00 V",
                                                                    "4.00 V", "1.12 V", "4"};
    EXPECT_EQ(MeasurementStatistics::Texts(maximum), texts);
    // Bounds and reasons are shown as current readings and never counted.
    const StatisticsRow& rise = Row(statistics, "CH.A Rise time");
    // Four captures were added, yet the count stays "0" and the columns that need values have
    // none.
    const std::array<std::string, STATISTICS_COLUMN_COUNT> bound = {
        "< 60.00 uS", NO_VALUE_TEXT, NO_VALUE_TEXT, NO_VALUE_TEXT, NO_VALUE_TEXT, "0"};
    EXPECT_EQ(MeasurementStatistics::Texts(rise), bound);
    EXPECT_EQ(MeasurementStatistics::Texts(Row(statistics, "Delay A\u2192B"))[0], NO_CHANNEL_B_TEXT);
}

TEST(MeasureStatisticsTest, StartsOverOnResetAndOnChanges) {
    MeasurementStatistics statistics;
    MeasuredSettings settings;
    statistics.Add(Capture(1000, 1), settings);
    statistics.Add(Capture(1000, 2), settings);
    ASSERT_EQ(Row(statistics, "CH.A Maximum").values.count, 2);

    // Reset empties the statistics but keeps the rows and their current readings, so the last
    // maximum, 2 V, can still be read.
    statistics.Reset();
    EXPECT_EQ(statistics.Captures(), 0);
    EXPECT_EQ(Row(statistics, "CH.A Maximum").values.count, 0);
    EXPECT_EQ(MeasurementStatistics::Texts(Row(statistics, "CH.A Maximum"))[0], "2.00 V");  // still current
    statistics.Add(Capture(1000, 3), settings);
    EXPECT_EQ(Row(statistics, "CH.A Maximum").values.count, 1);
    // A mean of 2 would show that the captures of 1 V and 2 V had survived the reset.
    EXPECT_DOUBLE_EQ(Row(statistics, "CH.A Maximum").values.mean, 3);

    // Another volts/div: a new set.
    statistics.Add(Capture(1000, 4), settings);
    settings.voltsDivA += 1;
    statistics.Add(Capture(1000, 5), settings);
    EXPECT_EQ(Row(statistics, "CH.A Maximum").values.count, 1);
    // The captures of 3 V and 4 V came before the change. If they were still counted, the minimum
    // would be 3.
    EXPECT_DOUBLE_EQ(Row(statistics, "CH.A Maximum").values.minimum, 5);

    // The sum shown instead of the channels: other rows.
    Measurements sum = Capture(1000, 6);
    sum.b.shown = true;
    sum.combined = sum.a;
    // The settings are the same as in the previous Add, so it is the different set of rows alone
    // that starts the count over.
    statistics.Add(sum, settings);
    EXPECT_EQ(statistics.Captures(), 1);
    EXPECT_EQ(statistics.Rows().front().caption, "A+B Frequency");
}

TEST(MeasureStatisticsTest, CopyIsTabSeparatedWithAHeader) {
    MeasurementStatistics statistics;
    statistics.Add(Capture(1000, 1.5), MeasuredSettings{});
    const std::string text = statistics.CopyText();
    const std::string header = "Measurement\tCurrent\tMean\tMin\tMax\tStd dev\tCount\n";
    ASSERT_EQ(text.substr(0, header.size()), header);
    // The leading line break ties the match to the start of a line. With a single capture, mean,
    // minimum and maximum equal the current reading and the deviation is zero.
    EXPECT_NE(text.find("\nCH.A Frequency\t1.00 KHz\t1.00 KHz\t1.00 KHz\t1.00 KHz\t0.00 Hz\t1\n"),
              std::string::npos);
    EXPECT_NE(text.find("\nDelay A\u2192B\tno CH.B\t\u2014\t\u2014\t\u2014\t\u2014\t0\n"), std::string::npos);
    // A line for the header and for every row.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'),
              static_cast<long>(1 + QUANTITY_COUNT + PAIR_QUANTITY_COUNT));
}

class MeasuredSettingsTest : public StateTest {};

TEST_F(MeasuredSettingsTest, WhatChangesTheMeasurement) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*change)(InstrumentState&);
        // The first flag is the answer expected from ChangesMeasurement, the second from
        // ChangesAveraging. They differ for the position alone.
        bool measurement, averaging;
    };
    const Case cases[] = {
        {"timebase", [](InstrumentState& t) { t.timebaseIndex += 1; }, true, true},
        {"volts/div B", [](InstrumentState& t) { t.voltsDivB -= 1; }, true, true},
        {"coupling", [](InstrumentState& t) { t.couplingA = (t.couplingA + 1) % 3; }, true, true},
        {"channel B on", [](InstrumentState& t) { t.showB = 1; }, true, true},
        {"ADD", [](InstrumentState& t) { t.channelMode = MODE_ADD; }, true, true},
        {"trigger slope", [](InstrumentState& t) { t.triggerSlope = 1; }, true, true},
        {"trigger level", [](InstrumentState& t) { t.triggerLevel += 3; }, true, true},
        {"probe", [](InstrumentState& t) { t.probeFactor = 10; }, true, true},
        // Volts count from the marker: a position moves the samples, not what they measure.
        {"position", [](InstrumentState& t) { t.positionA += 5; }, false, true},
        {"magnified window", [](InstrumentState& t) { t.windowPosition += 40; }, false, false},
        {"grid", [](InstrumentState& t) { t.mainGraph.gridOn ^= 1; }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case changes its own copy, so s stays the common starting point and no change
        // carries over to the next case.
        InstrumentState after = s;
        c.change(after);
        EXPECT_EQ(ChangesMeasurement(s, after), c.measurement);
        EXPECT_EQ(ChangesAveraging(s, after), c.averaging);
    }
    EXPECT_FALSE(ChangesMeasurement(s, s));
}

}  // namespace vireo::test
