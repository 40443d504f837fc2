// The soak run: the real program under Xvfb on the simulated instrument, first in block mode with
// both channels, then in roll mode at 1 s/div, sampled every few seconds. It fails when resident
// memory grows by more than 2 MiB after the warm-up of a phase, when a channel's roll reads drift
// from the samples that fell due by more than one sample, when a message box appears, or (in a
// plain build) when the capture timer's 100 cycles per second are not held.
//
// VIREO_SOAK_MINUTES sets the whole run's length (the long run is 30); without it the short run
// takes about a minute and a half.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ProgramFixture.h"
#include "ScopeControls.h"

namespace {

using namespace vireo::harness;

constexpr double MAX_GROWTH_MIB = 2.0;
constexpr double MAX_ROLL_DRIFT_SAMPLES = 1.0;
// The tap and the program read the same clock, microseconds apart.
constexpr double CLOCK_TOLERANCE_SAMPLES = 0.01;
constexpr double MIN_CYCLES_PER_SECOND = 95.0;
constexpr double MAX_RESIDENT_MIB = 80.0;
constexpr int ROLL_ONE_SECOND_ROW = 25;
constexpr double ROLL_STEP_SECONDS = 1.0 / 50.0;  // 1 s/div, 50 samples per division
constexpr double BOX_POLL_SECONDS = 0.25;
constexpr double START_SECONDS = 30.0;
constexpr double END_SECONDS = 15.0;

struct Plan {
    double warmUp = 10.0;    // per phase, before the baseline
    double measured = 32.0;  // per phase, after the baseline
    double interval = 4.0;   // between samples
};

Plan PlanFromEnvironment() {
    Plan plan;
    if (const char* minutes = std::getenv("VIREO_SOAK_MINUTES")) {
        const double phase = std::max(1.0, std::atof(minutes)) * 60.0 / 2.0;
        plan.warmUp = 60.0;
        plan.measured = std::max(phase - plan.warmUp, 30.0);
        plan.interval = 10.0;
    }
    return plan;
}

struct Sample {
    double at = 0.0;
    TapCounters tap{};
    ProcessFigures process;
};

struct Phase {
    std::vector<Sample> samples;  // the baseline first
    int messageBoxes = 0;
};

class SoakTest : public ProgramTest {
protected:
    // Waits `seconds`, answering (and counting) any message box meanwhile.
    void Watch(double seconds, Phase& phase) {
        const double end = MonotonicSeconds() + seconds;
        while (MonotonicSeconds() < end) {
            for (const TopLevel& box : MessageBoxes(*x)) {
                phase.messageBoxes += 1;
                x->PressKey(box.id, KEYSYM_RETURN);
            }
            SleepSeconds(BOX_POLL_SECONDS);
        }
    }

    Sample Take() {
        Sample sample;
        sample.tap = program->Counters();
        sample.at = MonotonicSeconds();
        program->ReadProcess(sample.process);
        return sample;
    }

    Phase Run(const char* name, const Plan& plan) {
        Phase phase;
        Watch(plan.warmUp, phase);
        phase.samples.push_back(Take());
        std::printf("%s: baseline %.1f MiB resident\n", name, phase.samples.front().process.residentMiB);
        for (double elapsed = 0.0; elapsed + plan.interval <= plan.measured + 1e-9;
             elapsed += plan.interval) {
            Watch(plan.interval, phase);
            phase.samples.push_back(Take());
            const Sample& a = phase.samples[phase.samples.size() - 2];
            const Sample& b = phase.samples.back();
            const double span = b.tap.lastProbe - a.tap.lastProbe;
            const double wall = b.at - a.at;
            std::printf(
                "%s %6.0f s: %6.1f cycles/s  %5.1f blocks/s  %5.1f MiB  %4.1f %% CPU  roll reads A %lld B "
                "%lld\n",
                name, b.at - phase.samples.front().at, span > 0 ? (b.tap.cycles - a.tap.cycles) / span : 0.0,
                span > 0 ? (b.tap.blocksAcknowledged - a.tap.blocksAcknowledged) / span : 0.0,
                b.process.residentMiB,
                wall > 0 ? 100.0 * (b.process.cpuSeconds - a.process.cpuSeconds) / wall : 0.0,
                static_cast<long long>(b.tap.rollReads[0] - a.tap.rollReads[0]),
                static_cast<long long>(b.tap.rollReads[1] - a.tap.rollReads[1]));
            std::fflush(stdout);
        }
        return phase;
    }

    // Checks every phase shares: no message box, no growth, the timer's rate held.
    void CheckCommon(const char* name, const Phase& phase) {
        ASSERT_GE(phase.samples.size(), 2u);
        EXPECT_EQ(phase.messageBoxes, 0) << name << ": a message box appeared";
        const Sample& first = phase.samples.front();
        const Sample& last = phase.samples.back();
        double largest = first.process.residentMiB;
        for (const Sample& sample : phase.samples) largest = std::max(largest, sample.process.residentMiB);
        std::printf("%s: resident %.2f MiB after warm-up, at most %.2f MiB later\n", name,
                    first.process.residentMiB, largest);
#ifndef VIREO_SANITIZED
        EXPECT_LE(largest - first.process.residentMiB, MAX_GROWTH_MIB) << name << ": resident memory grew";
        EXPECT_LT(largest, MAX_RESIDENT_MIB) << name;
        const double rate = (last.tap.cycles - first.tap.cycles) / (last.tap.lastProbe - first.tap.lastProbe);
        std::printf("%s: %.1f capture cycles per second over %.0f s\n", name, rate, last.at - first.at);
        EXPECT_GE(rate, MIN_CYCLES_PER_SECOND) << name << ": the capture timer's rate was not held";
#endif
        EXPECT_EQ(last.tap.failedProbes, first.tap.failedProbes) << name;
    }
};

TEST_F(SoakTest, BlockModeWithBothChannelsThenRollModeAtOneSecondPerDivision) {
    const Plan plan = PlanFromEnvironment();
    ASSERT_TRUE(program->Start(""));
    ASSERT_TRUE(program->WaitForBlocks(1, START_SECONDS)) << "no capture arrived";

    ASSERT_TRUE(SwitchChannelBOn(*x));
    const Phase block = Run("block", plan);
    CheckCommon("block", block);
    // Both channels: block loads of A and B, and the screens redrawn from both.
    const TapCounters& blockStart = block.samples.front().tap;
    const TapCounters& blockEnd = block.samples.back().tap;
    EXPECT_GT(blockEnd.blocksAcknowledged - blockStart.blocksAcknowledged, 0);
    EXPECT_EQ(blockEnd.rollReads[0] + blockEnd.rollReads[1], 0);

    ASSERT_TRUE(ChooseTimeA(*x, ROLL_ONE_SECOND_ROW));
    const Phase roll = Run("roll", plan);
    CheckCommon("roll", roll);
    // Right after a channel's reads, every sample due by then has been read and none more: its
    // lag behind the clock, in samples, stays within one. A lost or doubled sample moves it by one.
    const Sample& first = roll.samples.front();
    const Sample& last = roll.samples.back();
    for (int channel = 0; channel < TAP_CHANNELS; ++channel) {
        double lowest = 1e9, highest = -1e9;
        for (const Sample& sample : roll.samples) {
            const double lag =
                (sample.tap.rollLastRead[channel] - first.tap.rollLastRead[channel]) / ROLL_STEP_SECONDS -
                static_cast<double>(sample.tap.rollReads[channel] - first.tap.rollReads[channel]);
            lowest = std::min(lowest, lag);
            highest = std::max(highest, lag);
        }
        const int64_t read = last.tap.rollReads[channel] - first.tap.rollReads[channel];
        const double due = (last.at - first.at) / ROLL_STEP_SECONDS;
        std::printf("roll: channel %c read %lld samples, %.1f fell due; drift %.3f samples\n", "AB"[channel],
                    static_cast<long long>(read), due, highest - lowest);
        EXPECT_GT(read, 0) << "channel "
                           << "AB"[channel] << " was not read";
        EXPECT_LE(highest - lowest, MAX_ROLL_DRIFT_SAMPLES + CLOCK_TOLERANCE_SAMPLES)
            << "channel "
            << "AB"[channel] << " drifted from the samples that fell due";
    }

    EXPECT_EQ(program->Terminate(END_SECONDS), 0);
    EXPECT_EQ(program->Counters().closed, 1) << "the device was not closed";
}

}  // namespace
