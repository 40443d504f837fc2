// What the program reads for a known input after the first-start calibration of a seeded unit, on
// the real windows against the simulated instrument: a grounded probe on DC coupling reads 0 V at
// every volts/div, in block and roll mode, wherever the marker stands, in the measurements and the
// CSV export alike, and a known DC reads its volts. The screens keep the offset the display's
// position correction gives them; the volts do not.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "SimScopeFixture.h"
#include "WindowTestMain.h"
#include "files/Export.h"
#include "measure/Measurements.h"
#include "measure/Sweep.h"

namespace vireo::test {

namespace {

constexpr double CALIBRATION_SECONDS = 240;  // an uncalibrated unit, also under the sanitizers
constexpr double ROLL_SECONDS = 60;          // ample for the roll samples of one reading
constexpr int32_t BLOCK_TIMEBASE = 14;       // 0.2 ms/div
constexpr int32_t ROLL_TIMEBASE = 25;        // 1 s/div: 50 roll samples a second
constexpr int32_t VOLTS_DIV_COUNT = 9;
constexpr int32_t HALF_VOLT_PER_DIV = 5;
constexpr int32_t ONE_VOLT_PER_DIV = 6;
// A roll reading waits for this many samples since its trace started and uses the newest of them:
// the first few may have been read before the unit heard the new settings.
constexpr int ROLL_SAMPLES_AWAITED = 150;
constexpr int ROLL_SAMPLES_USED = 100;

// The calibration trims the gain to the pin's span of 128 counts (rounded levels, one count in 128)
// in steps of 0.08 %.
constexpr double GAIN_TOLERANCE = 0.01;

// The trims the first-start calibration found; the tests after the first start with them stored.
std::vector<int32_t>& CalibratedTrims() {
    static std::vector<int32_t> trims;
    return trims;
}

}  // namespace

class ZeroVoltsSimTest : public SimScopeTest {
protected:
    // Starts the default seeded unit calibrated: the first time through its first-start
    // calibration (the probes on the CAL pin when the program asks for them), afterwards with the
    // trims it found stored. Then both probes are connected as `probes` says.
    void StartCalibrated(const std::string& probes) {
        std::vector<int32_t>& trims = CalibratedTrims();
        if (trims.empty()) {
            WriteConfig({127, 127, 127, 127, 127, 127, 0, 0, 0});
            onMessage = [this](const std::string& text) {
                if (text == CH1_PROBE_MESSAGE) simulator("a.probe=cal");
                if (text == CH2_PROBE_MESSAGE) simulator("b.probe=cal");
            };
            Start("");
            ASSERT_TRUE(RunUntil([&] { return ReadConfig().size() == 9 && ReadConfig()[8] == 1; },
                                 CALIBRATION_SECONDS));
            ASSERT_EQ(messages.back(), CAL_SUCCESS_MESSAGE);
            onMessage = nullptr;
            trims = ReadConfig();
            // The probes back on the generator, as a unit started with the stored trims has them.
            ASSERT_TRUE(simulator("a.probe=gen,b.probe=gen"));
        } else {
            WriteConfig(trims);
            Start("");
        }
        ASSERT_TRUE(simulator(probes));
    }

    // Both channels shown with `coupling`, at `voltsDiv` and `position`, at a block or roll
    // timebase; waits for samples taken at these settings.
    void Show(int32_t voltsDiv, int32_t position, bool roll, int32_t coupling = COUPLING_DC) {
        s.showA = s.showB = 1;
        s.mathAdd = s.mathSub = s.xyMode = 0;
        s.dualWindow = 0;
        s.timebaseIndex = s.timebaseB = roll ? ROLL_TIMEBASE : BLOCK_TIMEBASE;
        s.voltsDivA = s.voltsDivB = voltsDiv;
        s.positionA = s.positionB = position;
        s.couplingA = s.couplingB = coupling;
        s.groundA = s.groundB = coupling == COUPLING_GND ? 1 : 0;
        if (!roll) return Settle();
        scope->ApplySettingsToControls();
        ASSERT_TRUE(RunUntil(
            [&] { return std::max(s.rollEmptyA, s.rollEmptyB) <= SAMPLES_PER_SCREEN - ROLL_SAMPLES_AWAITED; },
            ROLL_SECONDS));
    }

    // The sweep the measurements and the export read, in roll mode its newest samples only.
    Sweep Swept() const {
        Sweep sweep = SweepOf(s);
        if (sweep.roll)
            for (ChannelSweep* channel : {&sweep.a, &sweep.b})
                channel->first = std::max(channel->first, SAMPLES_PER_SCREEN - ROLL_SAMPLES_USED);
        return sweep;
    }

    // The volts of one count at the channels' volts/div.
    double Count() const {
        return s.voltsPerDivTable[static_cast<size_t>(s.voltsDivA)] / COUNTS_PER_DIVISION;
    }

    // The means of the two channels' columns of a CSV export over the sweep's samples first..499,
    // the rows found by their time.
    static std::array<double, 2> CsvMeans(const std::string& csv, const Sweep& sweep) {
        std::istringstream lines(csv);
        std::string line;
        std::getline(lines, line);
        std::array<double, 2> sums{};
        int rows = 0;
        while (std::getline(lines, line)) {
            std::istringstream cells(line);
            std::string cell;
            std::getline(cells, cell, ',');
            if (std::lround(std::stod(cell) / sweep.sampleTime) < sweep.a.first) continue;
            for (double& sum : sums) {
                std::getline(cells, cell, ',');
                sum += std::stod(cell);
            }
            ++rows;
        }
        for (double& sum : sums) sum /= rows;
        return sums;
    }
};

TEST_F(ZeroVoltsSimTest, AGroundedProbeReadsZeroVoltsAtEveryVoltsPerDivInBlockAndRollMode) {
    StartCalibrated("a.probe=gnd,b.probe=gnd");
    for (bool roll : {false, true}) {
        for (int32_t voltsDiv = 0; voltsDiv < VOLTS_DIV_COUNT; ++voltsDiv) {
            SCOPED_TRACE(testing::Message() << (roll ? "roll" : "block") << ", volts/div " << voltsDiv);
            Show(voltsDiv, CENTRE_LEVEL, roll);
            const Sweep sweep = Swept();
            const Measurements measured = Measure(sweep);
            EXPECT_NEAR(measured.a.mean, 0.0, Count());
            EXPECT_NEAR(measured.b.mean, 0.0, Count());
            // The export counts its volts the same way.
            const std::array<double, 2> csv = CsvMeans(SweepCsv(sweep), sweep);
            EXPECT_NEAR(csv[0], measured.a.mean, 1e-5 + 1e-6 * Count());
            EXPECT_NEAR(csv[1], measured.b.mean, 1e-5 + 1e-6 * Count());
        }
    }
    // GND coupling: a block is drawn flat at the marker, a roll trace where the converter sees the
    // grounded stage, which the calibration put its offset margin below 0 V. Both read 0 V.
    for (bool roll : {false, true}) {
        SCOPED_TRACE(roll ? "GND, roll" : "GND, block");
        Show(ONE_VOLT_PER_DIV, CENTRE_LEVEL, roll, COUPLING_GND);
        const Measurements measured = Measure(Swept());
        EXPECT_NEAR(measured.a.mean, 0.0, Count());
        EXPECT_NEAR(measured.b.mean, 0.0, Count());
    }
}

TEST_F(ZeroVoltsSimTest, ZeroVoltsFollowsTheMarker) {
    StartCalibrated("a.probe=gnd,b.probe=gnd");
    // The calibration sets how the trace follows the marker at the centre and at position 20; the
    // position gain it finds moves in steps that shift the trace by about (position - 127) / 127
    // counts, its last step included. Near the ends the position stage cannot follow the marker
    // all the way.
    for (int32_t position : {0, 20, 60, 200, 240, 255}) {
        for (bool roll : {false, true}) {
            // A block's levels are the display's corrected levels, rounded to whole levels: a
            // constant input may read up to half a count off on top.
            const double tolerance = 1.0 + std::abs(position - CENTRE_LEVEL) / 127.0 + (roll ? 0.0 : 0.5);
            SCOPED_TRACE(testing::Message() << (roll ? "roll" : "block") << ", position " << position);
            Show(ONE_VOLT_PER_DIV, position, roll);
            const Sweep sweep = Swept();
            // At the top the display's correction pushes 0 V of a block past the top of its scale
            // (253 x 1.051 > 256): clipped, not read as something lower. A roll there lies within
            // the noise of the converter's ceiling, and may touch it.
            if (position == 255 && !roll) {
                EXPECT_TRUE(sweep.a.clipped);
                EXPECT_TRUE(sweep.b.clipped);
                continue;
            }
            if (position != 255) {
                EXPECT_FALSE(sweep.a.clipped);
                EXPECT_FALSE(sweep.b.clipped);
            }
            const Measurements measured = Measure(sweep);
            EXPECT_NEAR(measured.a.mean, 0.0, tolerance * Count());
            EXPECT_NEAR(measured.b.mean, 0.0, tolerance * Count());
        }
    }
}

TEST_F(ZeroVoltsSimTest, AKnownDcReadsItsVoltsInBlockAndRollMode) {
    StartCalibrated("a=dc,a.offset=1.2,b=dc,b.offset=-0.7");
    for (int32_t voltsDiv : {HALF_VOLT_PER_DIV, ONE_VOLT_PER_DIV}) {
        for (int32_t position : {CENTRE_LEVEL, 60}) {
            for (bool roll : {false, true}) {
                SCOPED_TRACE(testing::Message() << (roll ? "roll" : "block") << ", volts/div " << voltsDiv
                                                << ", position " << position);
                Show(voltsDiv, position, roll);
                const Measurements measured = Measure(Swept());
                EXPECT_NEAR(measured.a.mean, 1.2, Count() + 1.2 * GAIN_TOLERANCE);
                EXPECT_NEAR(measured.b.mean, -0.7, Count() + 0.7 * GAIN_TOLERANCE);
            }
        }
    }
}

}  // namespace vireo::test

int main(int argc, char** argv) {
    return vireo::test::RunWindowTests(argc, argv);
}
