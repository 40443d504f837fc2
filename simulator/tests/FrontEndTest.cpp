// What the unit delivers: samples that match its input signals through the commanded timebase,
// volts/div, coupling, trigger and position; roll samples at their read times; and the control
// function that changes the signals while the unit runs.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <numbers>
#include <thread>
#include <utility>

#include "SimHarness.h"

namespace vireo::sim::test {

namespace {

enum class Shape { Sine, Triangle, Square };

// floor rounds downwards for negative numbers too, so -0.25 gives 0.75 and not -0.25. Dropping the
// whole periods this way gives ShapeAt the phase within one period that its comparisons need.
double Fraction(double x) {
    return x - std::floor(x);
}

// The phase counts periods, and for the triangle and the square it has to lie within one period,
// which is why callers pass it through Fraction. The result runs from -1 to 1 and the caller
// scales it to volts. The triangle starts at 0 going up, as the sine does, peaks at 0.25 and is
// lowest at 0.75: phase 0.6 gives 2 - 2.4 = -0.4.
double ShapeAt(Shape shape, double phase) {
    switch (shape) {
        case Shape::Sine: return std::sin(2.0 * std::numbers::pi * phase);
        case Shape::Square: return phase < 0.5 ? 1.0 : -1.0;
        case Shape::Triangle:
            if (phase < 0.25) return 4.0 * phase;
            if (phase < 0.75) return 2.0 - 4.0 * phase;
            return 4.0 * phase - 4.0;
    }
    return 0.0;
}

// A unit without errors and noise at its trim centres reads 32 counts per division about 127.
int32_t Counts(double volts, double voltsPerDiv) {
    // Adding 0.5 before floor rounds to the nearest count on both sides of the centre. The clamp
    // comes last and keeps the result within a byte, as a trace off the screen stays at its edge:
    // three divisions up give 127 + 96 = 223, five would give 287 and become 255.
    return std::clamp(
        static_cast<int32_t>(std::floor(CENTRE + COUNTS_PER_DIVISION * volts / voltsPerDiv + 0.5)), 0, 255);
}

// The pass with the settings, then captures until one block of the wanted channel is in.
void Start(ScriptedPc& pc, int channelMode) {
    // The channel mode has to be set before the pass, because the pass already tells the unit
    // which channel to deliver.
    pc.SetChannelMode(channelMode);
    pc.Pass();
}

}  // namespace

TEST(SimFrontEnd, EveryTimebaseAndVoltsPerDivGivesThePicturesSignal) {
    // The program's block-mode timebases: seconds per division, display points per stored sample
    // x 10, decimation and clock code.
    struct Timebase {
        double secondsPerDiv;
        int32_t interpolation, decimation, clockCode;
    };
    const Timebase timebases[] = {
        {5e-9, 1000, 1, 0}, {1e-8, 500, 1, 0},  {2e-8, 250, 1, 0},  {5e-8, 100, 1, 0},  {1e-7, 50, 1, 0},
        {2e-7, 25, 1, 0},   {5e-7, 10, 1, 0},   {1e-6, 10, 2, 0},   {2e-6, 10, 4, 0},   {5e-6, 10, 10, 0},
        {1e-5, 10, 10, 1},  {2e-5, 10, 10, 2},  {5e-5, 10, 10, 4},  {1e-4, 10, 10, 5},  {2e-4, 10, 10, 6},
        {5e-4, 10, 10, 8},  {1e-3, 10, 10, 9},  {2e-3, 10, 10, 10}, {5e-3, 10, 10, 12}, {1e-2, 10, 10, 13},
        {2e-2, 10, 10, 14}, {5e-2, 10, 10, 16}, {0.1, 10, 10, 17},  {0.2, 10, 10, 18},  {0.5, 10, 10, 20},
    };
    struct VoltsPerDiv {
        double volts;
        int32_t gainCode;
    };
    const VoltsPerDiv voltsPerDiv[] = {{0.01, 0x01}, {0.02, 0x02}, {0.05, 0x20}, {0.1, 0x21}, {0.2, 0x22},
                                       {0.5, 0x30},  {1, 0x31},    {2, 0x32},    {5, 0x33}};
    const std::pair<const char*, Shape> shapes[] = {
        {"sine", Shape::Sine}, {"triangle", Shape::Triangle}, {"square", Shape::Square}};
    // Only sample 0, where the trigger starts the record, falls on a square-wave edge.
    constexpr double PERIOD_SAMPLES = 97.3;
    // Three divisions are 96 counts, so the trace runs from 31 to 223. It stays clear of 0 and
    // 255, where clamping could hide a wrong gain.
    constexpr double AMPLITUDE_DIVISIONS = 3.0;

    int row = 0;
    for (const Timebase& timebase : timebases) {
        const VoltsPerDiv& range = voltsPerDiv[row % std::size(voltsPerDiv)];
        const auto& [waveform, shape] = shapes[row % std::size(shapes)];
        int channel = row % 2;
        ++row;
        // 500 display points a screen: the stored samples a division follow from the interpolation.
        double sampleSeconds = timebase.secondsPerDiv * timebase.interpolation / 500.0;
        // The frequency is derived from the sample time, so each timebase shows the same 97.3
        // samples a period and one formula gives the expected values. At 10 uS/div a sample takes
        // 1e-5 * 10 / 500 = 0.2 uS, a period 19.46 uS, and the signal has about 51.4 kHz.
        double frequency = 1.0 / (PERIOD_SAMPLES * sampleSeconds);
        double amplitude = AMPLITUDE_DIVISIONS * range.volts;
        std::string name = channel == 0 ? "a" : "b";
        // std::to_string writes six decimals. That is enough here: the lowest frequency is about
        // 1.03 Hz, at 0.5 s/div, and the smallest amplitude 0.03 V, at 0.01 V/div.
        std::string options = "ideal," + name + "=" + waveform + "," + name +
                              ".freq=" + std::to_string(frequency) + "," + name +
                              ".amp=" + std::to_string(amplitude);
        SCOPED_TRACE(testing::Message()
                     << timebase.secondsPerDiv << " s/div, " << range.volts << " V/div, " << options);

        SimPort port(options);
        ScriptedPc pc(port.handle);
        Answers& a = pc.answers;
        a.clockCode = timebase.clockCode;
        a.decimation = timebase.decimation;
        // The trigger source travels in the value of input A even when channel B is the one under
        // test, so input B carries only gain and coupling. The idle channel stays at 5 V/div, so a
        // range applied to the wrong channel shows up as a wrong amplitude, except in the rows
        // that test 5 V/div itself.
        a.inputA = (channel == 0 ? range.gainCode : GAIN_5V) + AC + (channel == 0 ? SOURCE_CH1 : SOURCE_CH2);
        a.inputB = (channel == 1 ? range.gainCode : GAIN_5V) + AC;
        Start(pc, channel + 1);
        // The settings are already in, so two ticks have to be enough for a triggered block.
        // Without one there is nothing to compare, hence the fatal check.
        ASSERT_TRUE(pc.RunUntilBlocks(1, 2));
        ASSERT_EQ(pc.Last().channel, channel);
        // Triggered on the rising edge at the centre line: the record starts at phase 0.
        int mismatches = 0;
        for (int i = 0; i < OVERVIEW; ++i) {
            int32_t expected = Counts(amplitude * ShapeAt(shape, Fraction(i / PERIOD_SAMPLES)), range.volts);
            // One count of difference is allowed for rounding. The counter moves only on a real
            // mismatch and goes on counting after the third, but only the first three are printed,
            // so a wrong picture does not flood the log.
            if (std::abs(pc.Last().samples[i] - expected) > 1 && ++mismatches <= 3)
                ADD_FAILURE() << "sample " << i << ": " << pc.Last().samples[i] << ", expected " << expected;
        }
        EXPECT_EQ(mismatches, 0);
    }
}

// The three signals are shifted against each other, B by 40 degrees (about 11 samples) and the
// external one by 90. A trigger taken from the wrong source therefore starts the record at another
// place of the triangle.
TEST(SimFrontEnd, TheTriggerPutsTheChosenEdgeAtTheRecordStart) {
    // 50 kHz triangles of 2 V at 1 V/div and 10 uS/div: 100 samples a period, 2.56 counts a sample.
    const std::string signals =
        "ideal,a=triangle,a.freq=50k,a.amp=2,b=triangle,b.freq=50k,b.amp=2,b.phase=40,"
        "ext=square,ext.freq=50k,ext.amp=1,ext.phase=90";
    struct Row {
        const char* name;
        int channelMode;
        int32_t source, slope, level;
        // For a channel that triggers itself, sample 0 is the trigger level. With the external
        // source it is whatever channel A shows at the moment of the external edge, so it has
        // nothing to do with the level.
        int32_t first, tolerance;  // sample 0
        int direction;             // of sample 1 against sample 0
    };
    // 2 V at 1 V/div are 64 counts, so the triangles run from 63 to 191 and every level used on
    // them is really crossed. The rows use slope 2 for a rising edge and 1 for a falling one.
    const Row rows[] = {
        {"CH1 rising", 1, SOURCE_CH1, 2, 159, 159, 1, +1},
        {"CH1 falling", 1, SOURCE_CH1, 1, 100, 100, 1, -1},
        {"CH2 rising", 2, SOURCE_CH2, 2, 127, 127, 1, +1},
        {"CH2 falling", 2, SOURCE_CH2, 1, 170, 170, 1, -1},
        // The external square rises where channel A's triangle is at its bottom, falls at its top.
        {"EXT rising", 1, SOURCE_EXT, 2, 127, CENTRE - 64, 1, +1},
        {"EXT falling", 1, SOURCE_EXT, 1, 127, CENTRE + 64, 1, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SimPort port(signals);
        ScriptedPc pc(port.handle);
        pc.answers.inputA = GAIN_1V + AC + row.source;
        pc.answers.inputB = GAIN_1V + AC;
        pc.answers.slope = row.slope;
        pc.answers.triggerLevel = row.level;
        Start(pc, row.channelMode);
        // Two blocks are needed: the last is checked against the row, and the first must be
        // identical to it.
        ASSERT_TRUE(pc.RunUntilBlocks(2, 3));
        const std::vector<int32_t>& samples = pc.Last().samples;
        EXPECT_NEAR(samples[0], row.first, row.tolerance);
        // The difference of the two comparisons is the sign of the step: 1 going up, -1 going
        // down, 0 when level. Neighbours are 2.56 counts apart here, so rounding cannot make them
        // equal.
        EXPECT_EQ((samples[1] > samples[0]) - (samples[1] < samples[0]), row.direction);
        EXPECT_EQ(pc.blocks[0].samples, samples) << "a triggered picture stands still";
    }
}

TEST(SimFrontEnd, GroundGivesAFlatTraceAtThePosition) {
    // Each step of the position value moves the trace 0.95 counts; a higher value puts it lower.
    struct Row {
        int32_t positionValue, level;
    };
    // Position 128 leaves the trace at the centre. Position 60 is 68 steps higher up: 127 + 68 *
    // 0.95 = 191.6, read as 192. Position 255 is 127 steps down: 127 - 120.65 = 6.35, read as 6.
    const Row rows[] = {{128, 127}, {60, 192}, {200, 59}, {1, 248}, {255, 6}};
    for (int channel = 0; channel < 2; ++channel) {
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message()
                         << "channel " << channel << ", position value " << row.positionValue);
            SimPort port("ideal");
            ScriptedPc pc(port.handle);
            // Only the channel under test is grounded. The other keeps its signal, so a ground or
            // position applied to the wrong channel would not give the flat trace expected below.
            pc.answers.inputA = GAIN_5V + (channel == 0 ? GND : AC);
            pc.answers.inputB = GAIN_5V + (channel == 1 ? GND : AC);
            (channel == 0 ? pc.answers.positionA : pc.answers.positionB) = row.positionValue;
            Start(pc, channel + 1);
            // A grounded input has no edge to trigger on. Ten ticks leave room for the forced
            // capture, which the scripted PC asks for only after more than four passes without
            // data.
            ASSERT_TRUE(pc.RunUntilBlocks(1, 10));
            // The whole block is compared without tolerance, the zoomed part included, because a
            // flat line leaves no sampling moment to differ in.
            EXPECT_EQ(pc.Last().samples, std::vector<int32_t>(BLOCK_SAMPLES, row.level));
        }
    }
}

TEST(SimFrontEnd, AcCouplingRemovesTheOffset) {
    struct Row {
        const char* name;
        const char* options;
        int32_t coupling;
        double mean;
        int32_t peakToPeak;
    };
    // 20 kHz at 10 uS/div: the overview holds two whole periods.
    const Row rows[] = {
        {"sine DC", "ideal,a.amp=1,a.offset=2", DC, CENTRE + 64, 64},
        {"sine AC", "ideal,a.amp=1,a.offset=2", AC, CENTRE, 64},
        {"dc DC", "ideal,a=dc,a.offset=-1.5", DC, CENTRE - 48, 0},
        {"dc AC", "ideal,a=dc,a.offset=-1.5", AC, CENTRE, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SimPort port(row.options);
        ScriptedPc pc(port.handle);
        pc.answers.inputA = GAIN_1V + row.coupling;
        Start(pc, 1);
        ASSERT_TRUE(pc.RunUntilBlocks(1, 10));
        // A period of 50 uS is 250 samples of 0.2 uS. The mean is the offset alone only because
        // whole periods are averaged; a part of a period would shift it.
        EXPECT_NEAR(Mean(pc.Last().samples), row.mean, 0.5);
        EXPECT_EQ(PeakToPeak(pc.Last().samples), row.peakToPeak);
    }
}

TEST(SimFrontEnd, TheZoomedStretchMatchesTheOverviewAtTheMarkedDelay) {
    struct Row {
        const char* name;
        int32_t clockCode, decimation, zoomStep, delayCount;
    };
    const Row rows[] = {
        {"10uS/div, same rate", 1, 10, 10, 40},
        {"10uS/div, ten times faster", 1, 10, 1, 20},
        {"1mS/div, twice as fast", 9, 10, 5, 7},
        {"2uS/div, decimation 4, zoom step 2", 0, 4, 2, 10},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SimPort port("ideal,a=sine,a.freq=7k,a.amp=2");
        ScriptedPc pc(port.handle);
        pc.answers.clockCode = row.clockCode;
        pc.answers.decimation = row.decimation;
        pc.answers.zoomStep = row.zoomStep;
        pc.answers.delayCount = row.delayCount;
        pc.answers.inputA = GAIN_1V + AC;
        Start(pc, 1);
        ASSERT_TRUE(pc.RunUntilBlocks(1, 2));
        const std::vector<int32_t>& samples = pc.Last().samples;
        // The number of zoomed samples that fit between two overview samples; the step has to
        // divide the decimation. The delay counts in fives of overview samples. In the second row
        // 10 / 1 = 10 and 5 * 20 = 100, so zoomed sample 10 * k belongs to overview sample 100 +
        // k.
        int perOverview = row.decimation / row.zoomStep;
        int start = 5 * row.delayCount;
        int compared = 0;
        // The comparison ends where either the overview or the zoomed part runs out.
        for (int k = 0; start + k < OVERVIEW && OVERVIEW + k * perOverview < BLOCK_SAMPLES; ++k, ++compared) {
            ASSERT_NEAR(samples[OVERVIEW + k * perOverview], samples[start + k], 1)
                << "overview sample " << start + k;
        }
        // Guards against a loop that ends early and would pass having compared next to nothing.
        EXPECT_GT(compared, 50);
    }
}

TEST(SimFrontEnd, RollSamplesFollowTheSignalAtTheirReadTimes) {
    SimPort port("ideal,a=triangle,a.freq=0.5,a.amp=3,b=dc,b.offset=1");
    ScriptedPc pc(port.handle);
    pc.answers.mode = MODE_ROLL;
    pc.answers.clockCode = 20;
    pc.answers.inputA = GAIN_1V + DC;
    pc.answers.inputB = GAIN_1V + DC;
    Start(pc, 1);
    // A unit just powered on asks for its settings first and for the mode only in the next pass,
    // so it takes this second pass to reach roll mode and go idle.
    pc.Pass();
    ASSERT_EQ(ReadStatus(port.handle), STATUS_IDLE);

    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    std::vector<int32_t> roll(ROLL_LENGTH, 0);
    // The unit takes its sample somewhere between before and after. The time between two samples
    // is thus at least before - firstAfter and at most after - firstBefore, however long the
    // thread was held up. With a first read between 30 and 31 ms and a later one between 62 and 64
    // ms, it lies between 31 and 34 ms.
    Clock::time_point firstBefore, firstAfter;
    double firstTime = 0.0;
    for (int read = 0; read < 8; ++read) {
        // In 30 ms the triangle moves nearly 6 counts, so away from its turning points a stale
        // sample falls outside the tolerance of 1.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        Clock::time_point before = Clock::now();
        B_scroll_data_load(port.handle, PORT_BASE, roll.data());
        Clock::time_point after = Clock::now();
        // The expected value is worked out from the time the unit reports for its sample, so a
        // delay in this thread cannot shift it.
        double time = SimModule::Get().Statistic("roll_time");
        // The triangle of 3 V at 1 V/div, 192 counts a second: the sample is the signal at its read.
        EXPECT_NEAR(roll[ROLL_LENGTH - 1], Counts(3 * ShapeAt(Shape::Triangle, Fraction(0.5 * time)), 1), 1)
            << "read " << read << " at " << time << " s";
        if (read == 0) {
            firstBefore = before;
            firstAfter = after;
            firstTime = time;
        } else {
            EXPECT_GE(time - firstTime, seconds(before - firstAfter)) << "the unit's clock keeps real time";
            EXPECT_LE(time - firstTime, seconds(after - firstBefore));
        }
    }
    EXPECT_EQ(SimModule::Get().Statistic("roll_samples"), 8.0);

    // Channel B, once the PC has said so at a restart.
    pc.SetChannelMode(2);
    // The three ticks do different work: the idle unit is sent the restart, then it takes the
    // settings with the new channel, then it asks for the mode and goes idle again.
    pc.settingsChanged = true;
    pc.Tick();
    pc.Tick();
    pc.Tick();
    ASSERT_EQ(ReadStatus(port.handle), STATUS_IDLE);
    B_scroll_data_load(port.handle, PORT_BASE, roll.data());
    EXPECT_EQ(roll[ROLL_LENGTH - 1], CENTRE + 32);
}

// The lambda opens a new unit for every call, so each sequence starts afresh from its seed. Noise
// of 0.2 V at 0.5 V/div is 12.8 counts, enough to show in the samples.
TEST(SimFrontEnd, TheSameSeedGivesTheSameBlocks) {
    auto blocks = [](const std::string& options) {
        SimPort port(options);
        ScriptedPc pc(port.handle);
        pc.answers.inputA = GAIN_0V5 + AC;
        Start(pc, 1);
        // A fatal check returns without a value, which a lambda that returns blocks cannot do, so
        // this one is not fatal.
        EXPECT_TRUE(pc.RunUntilBlocks(3, 3));
        std::vector<std::vector<int32_t>> samples;
        for (const Block& block : pc.blocks) samples.push_back(block.samples);
        return samples;
    };
    auto seven = blocks("seed=7,a.noise=0.2,a.amp=1");
    EXPECT_EQ(blocks("seed=7,a.noise=0.2,a.amp=1"), seven);
    EXPECT_NE(blocks("seed=8,a.noise=0.2,a.amp=1"), seven);
    EXPECT_NE(seven[0], seven[1]) << "the noise differs from capture to capture";
}

TEST(SimFrontEnd, TheControlFunctionChangesEveryOpenUnitWhileItRuns) {
    // Control returns the number of units it changed: 1 while the port is open, 0 once the inner
    // scope has closed it, and -1 for a command it refuses.
    SimModule& module = SimModule::Get();
    {
        SimPort port("ideal");
        ScriptedPc pc(port.handle);
        Start(pc, 1);
        ASSERT_TRUE(pc.RunUntilBlocks(1, 1));
        EXPECT_NEAR(PeakToPeak(pc.Last().samples), 2 * 4 * 32 / 5.0, 1);

        EXPECT_EQ(module.Control("a.amp=2"), 1);
        ASSERT_TRUE(pc.RunUntilBlocks(1, 1));
        EXPECT_NEAR(PeakToPeak(pc.Last().samples), 2 * 2 * 32 / 5.0, 1);

        // The first option is right in itself but must not be applied either: the amplitude stays
        // at 2 V, or 25.6 counts peak to peak, where 3 V would give 38.4.
        EXPECT_EQ(module.Control("a.amp=3,a=sinus"), -1) << "a wrong command changes nothing";
        ASSERT_TRUE(pc.RunUntilBlocks(1, 1));
        EXPECT_NEAR(PeakToPeak(pc.Last().samples), 2 * 2 * 32 / 5.0, 1);

        // A unit waiting for an edge that never comes triggers as soon as the signal has one.
        EXPECT_EQ(module.Control("a=dc"), 1);
        pc.triggerMode = TriggerMode::Norm;
        size_t before = pc.blocks.size();
        // In normal mode the scripted PC never forces a capture, so without an edge no number of
        // ticks brings a block.
        for (int tick = 0; tick < 5; ++tick) pc.Tick();
        EXPECT_EQ(pc.blocks.size(), before);
        EXPECT_EQ(module.Control("a=square"), 1);
        EXPECT_TRUE(pc.RunUntilBlocks(1, 1));
    }
    EXPECT_EQ(module.Control("a.amp=1"), 0) << "no unit open";
}

TEST(SimFrontEnd, WrongOptionsRefuseToOpen) {
    const char* wrong[] = {"a=sinus",         "a.freq=0", "a.freq=-1k", "bogus=1",    "garbage=2", "a.amp=x",
                           "ext.offseterr=1", "seed=-1",  "hang=2.5",   "a.freq=1kk", "faults=all"};
    for (const char* options : wrong) {
        SimPort port(options);
        EXPECT_EQ(port.handle, INVALID_HANDLE) << options;
    }
    // Accepted are blanks around names and values, capital letters, empty items between commas,
    // and the words that switch a fault off.
    const char* right[] = {"", " a = square , a.freq = 1.5k ", "A=Cal", "b.amp=500m,,ext=dc",
                           "hang=off,faults=none"};
    for (const char* options : right) {
        SimPort port(options);
        EXPECT_NE(port.handle, INVALID_HANDLE) << options;
        EXPECT_EQ(B_command_connect(port.handle, PORT_BASE), IDENTIFICATION) << options;
    }
}

}  // namespace vireo::sim::test
