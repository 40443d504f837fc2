// The trims act in the directions the program's automatic calibration assumes, and that calibration,
// run against a unit with hidden errors, converges to a unit that reads true.
#include <algorithm>
#include <cmath>

#include "SimHarness.h"

namespace vireo::sim::test {

namespace {

constexpr int32_t TIMEBASE_CLOCK_CODE = 6;  // 0.2 mS/div
constexpr int32_t MEASURED_FIRST = 1, MEASURED_LAST = 498;
constexpr int32_t OFFSET_MARGIN = 5;
constexpr int32_t GAIN_TARGET = 128;  // four divisions: the pin's 2 V at 0.5 V/div
constexpr int32_t HIGH_POSITION = 127, LOW_POSITION = 20;
constexpr int MAX_PASSES = 300;

struct Levels {
    int32_t mean, low, high;
};

int32_t RoundEven(double value) {
    return static_cast<int32_t>(std::nearbyint(value));
}

// The program's measurement: the overview as the sample conversion shows it (each sample corrected
// for the channel's position), entries 1..498; the mean, and the means of the halves below and above.
Levels MeasureOverview(const std::vector<int32_t>& raw, int32_t position) {
    std::vector<int32_t> shown;
    for (int32_t j = MEASURED_FIRST; j <= MEASURED_LAST; ++j)
        shown.push_back(std::clamp(RoundEven((2.0 * position + 10000) * raw[j] / 10000.0), 0, 256));
    auto meanOf = [&](auto keep) {
        double sum = 0.0;
        int count = 0;
        for (int32_t v : shown) {
            if (keep(v)) sum += v, ++count;
        }
        return count ? RoundEven(sum / count) : 0;
    };
    int32_t mean = meanOf([](int32_t) { return true; });
    return {mean, meanOf([&](int32_t v) { return v <= mean; }), meanOf([&](int32_t v) { return v >= mean; })};
}

// The program's automatic calibration of one channel, through the handshake: the settings of the
// calibration steps, two captures a pass, one step of one value a pass.
class Calibration {
public:
    Calibration(ScriptedPc& pc, int channel) : pc_(pc), channel_(channel) { pc_.SetChannelMode(channel + 1); }

    // The position value of statuses 12 and 13.
    int32_t PositionValue(int32_t position) const {
        int32_t r = RoundEven(vposGain / 127.0 * (position - 127));
        return std::clamp(vposOffset + 1 - r, 1, 255);
    }

    void Settings(int32_t coupling, int32_t position) {
        Answers& a = pc_.answers;
        a.clockCode = TIMEBASE_CLOCK_CODE;
        a.decimation = 10;
        a.zoomStep = 10;
        a.triggerLevel = 127;
        a.slope = 2;
        int32_t own = GAIN_0V5 + coupling, other = GAIN_0V5 + AC;
        a.inputA = (channel_ == 0 ? own : other) + (channel_ == 0 ? SOURCE_CH1 : SOURCE_CH2);
        a.inputB = channel_ == 1 ? own : other;
        (channel_ == 0 ? a.positionA : a.positionB) = PositionValue(position);
        (channel_ == 0 ? a.calOffsetA : a.calOffsetB) = calOffset;
        (channel_ == 0 ? a.calGainA : a.calGainB) = calGain;
        position_ = position;
    }

    Levels Wait(int captures) {
        bool arrived = pc_.RunUntilBlocks(static_cast<size_t>(captures));
        EXPECT_TRUE(arrived);
        return MeasureOverview(pc_.Last().samples, position_);
    }

    // Each step: a pass moves the value by one, also the pass that meets the target.
    template <typename Pass>
    int Adjust(const char* name, int32_t& value, Pass pass) {
        for (int passes = 1; passes <= MAX_PASSES; ++passes) {
            bool done = pass();
            EXPECT_TRUE(value >= 0 && value <= 254) << name << " left 0..254";
            if (done || value < 0 || value > 254) return passes;
        }
        ADD_FAILURE() << name << " did not converge";
        return MAX_PASSES;
    }

    void Run() {
        Settings(GND, HIGH_POSITION);
        pc_.settingsChanged = true;
        int32_t target = Wait(3).mean + OFFSET_MARGIN;
        Adjust("offset", calOffset, [&] {
            Settings(DC, HIGH_POSITION);
            int32_t low = Wait(2).low;
            calOffset += low > target ? 1 : -1;
            return low == target;
        });
        Adjust("gain", calGain, [&] {
            Settings(AC, HIGH_POSITION);
            Levels levels = Wait(2);
            int32_t amplitude = levels.high - levels.low;
            calGain += amplitude < GAIN_TARGET ? -1 : 1;
            return amplitude == GAIN_TARGET;
        });
        Adjust("position offset", vposOffset, [&] {
            Settings(GND, HIGH_POSITION);
            int32_t level = Wait(2).mean;
            vposOffset += level > HIGH_POSITION - 1 ? 1 : -1;
            return level == HIGH_POSITION;
        });
        Adjust("position gain", vposGain, [&] {
            Settings(GND, LOW_POSITION);
            int32_t level = Wait(2).mean;
            vposGain += level >= LOW_POSITION ? 1 : -1;
            return level == LOW_POSITION;
        });
    }

    Levels Measure(int32_t coupling, int32_t position) {
        Settings(coupling, position);
        Wait(1);  // the capture of the pass before may still carry the previous settings
        return Wait(1);
    }

    int32_t calOffset = 127, calGain = 127, vposOffset = 127, vposGain = 0;  // a first start

private:
    ScriptedPc& pc_;
    int channel_;
    int32_t position_ = HIGH_POSITION;
};

}  // namespace

TEST(SimCalibration, TheTrimsMoveTheTraceTheWayCalibrationAssumes) {
    struct Row {
        const char* name;
        int32_t coupling;
        int32_t Answers::*value;
        int32_t raise;
        int32_t (*measure)(const Levels&);
        int direction;
    };
    const Row rows[] = {
        {"raising the offset trim lowers the trace", DC, &Answers::calOffsetA, 10,
         [](const Levels& l) { return l.low; }, -1},
        {"raising the gain trim shrinks the trace", AC, &Answers::calGainA, 30,
         [](const Levels& l) { return l.high - l.low; }, -1},
        {"raising the position value lowers the trace", GND, &Answers::positionA, 10,
         [](const Levels& l) { return l.mean; }, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SimPort port("ideal,a=cal");
        ScriptedPc pc(port.handle);
        Calibration calibration(pc, 0);
        calibration.vposGain = 127;
        calibration.Settings(row.coupling, HIGH_POSITION);
        pc.settingsChanged = true;
        int32_t before = row.measure(calibration.Wait(2));
        pc.answers.*row.value += row.raise;
        calibration.Wait(1);
        int32_t after = row.measure(calibration.Wait(1));
        EXPECT_EQ((after > before) - (after < before), row.direction) << before << " -> " << after;
    }
}

TEST(SimCalibration, AutomaticCalibrationConvergesToAUnitThatReadsTrue) {
    struct Row {
        const char* name;
        const char* options;
        int channel;
    };
    const Row rows[] = {
        {"channel A, errors of seed 5", "seed=5,a=cal,b=cal", 0},
        {"channel B, offset -7 counts, gain +2.5 %", "a=cal,b=cal,b.offseterr=-7,b.gainerr=2.5", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SimPort port(row.options);
        ScriptedPc pc(port.handle);
        Calibration calibration(pc, row.channel);
        calibration.Run();

        // Grounded, the trace lies on the position; the pin's 2 V span 4 divisions; and 0 V sits the
        // offset margin above the grounded level, where the offset step put it.
        Levels grounded = calibration.Measure(GND, HIGH_POSITION);
        EXPECT_NEAR(grounded.mean, HIGH_POSITION, 1);
        EXPECT_NEAR(calibration.Measure(GND, LOW_POSITION).mean, LOW_POSITION, 1);
        Levels ac = calibration.Measure(AC, HIGH_POSITION);
        EXPECT_NEAR(ac.high - ac.low, GAIN_TARGET, 1);
        EXPECT_NEAR(calibration.Measure(DC, HIGH_POSITION).low - grounded.mean, OFFSET_MARGIN, 1);
    }
}

}  // namespace vireo::sim::test
