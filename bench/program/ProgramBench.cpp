// The whole program in its steady state: the real vireo under Xvfb on the simulated instrument at
// the default settings (channel A, 10 us/div, AUTO), behind the instrument tap that counts its
// capture cycles. Measures the cycles per second against the capture timer's 100, the CPU time
// of all its threads against the wall time, and its resident memory. The CPU share is measured in
// several windows and the lowest kept, as the other benchmarks keep their fastest repetition: on
// a shared machine the busier windows mostly measure the neighbours. The simulated instrument
// runs inside the program's process, so its share counts too. Goals: at least 95 cycles per
// second, under 10 % of one core, under 80 MiB.
#include <algorithm>
#include <cstdio>

#include "../common/BenchRatios.h"
#include "ScopeProgram.h"
#include "XDisplay.h"

namespace {

using namespace vireo::harness;

constexpr double TIMER_CYCLES_PER_SECOND = 100.0;  // the 10 ms capture timer
constexpr double START_SECONDS = 30.0;
constexpr double WARM_UP_SECONDS = 5.0;
constexpr int WINDOWS = 6;
constexpr double WINDOW_SECONDS = 5.0;
constexpr double END_SECONDS = 15.0;

void SteadyStateOnTheSimulator(benchmark::State& bench) {
    Xvfb xvfb;
    if (!xvfb.Start()) return bench.SkipWithError("Xvfb could not be started");
    ScopeProgram program(BuiltProgramFiles(), xvfb.Display());
    if (!program.Start("") || !program.WaitForBlocks(1, START_SECONDS))
        return bench.SkipWithError("the program did not capture");
    SleepSeconds(WARM_UP_SECONDS);

    for (auto _ : bench) {
        const TapCounters start = program.Counters();
        const double startTime = MonotonicSeconds();
        ProcessFigures before;
        program.ReadProcess(before);
        double largestResident = before.residentMiB;
        double lowestShare = 1e9, totalCpu = 0.0;
        for (int window = 0; window < WINDOWS; ++window) {
            const double windowStart = MonotonicSeconds();
            SleepSeconds(WINDOW_SECONDS);
            ProcessFigures after;
            if (!program.ReadProcess(after)) return bench.SkipWithError("the program ended");
            const double share = (after.cpuSeconds - before.cpuSeconds) / (MonotonicSeconds() - windowStart);
            lowestShare = std::min(lowestShare, share);
            totalCpu += after.cpuSeconds - before.cpuSeconds;
            largestResident = std::max(largestResident, after.residentMiB);
            before = after;
        }
        const TapCounters end = program.Counters();
        const double wall = MonotonicSeconds() - startTime;
        bench.SetIterationTime(wall);
        const double probeSpan = end.lastProbe - start.lastProbe;
        bench.counters["cycles/s"] = probeSpan > 0 ? (end.cycles - start.cycles) / probeSpan : 0.0;
        bench.counters["blocks/s"] =
            probeSpan > 0 ? (end.blocksAcknowledged - start.blocksAcknowledged) / probeSpan : 0.0;
        bench.counters["cpu share"] = lowestShare;
        bench.counters["cpu share mean"] = totalCpu / wall;
        bench.counters["resident MiB"] = largestResident;
        bench.counters["longest cycle ms"] = end.longestCycle * 1e3;
    }
    if (program.Terminate(END_SECONDS) != 0) bench.SkipWithError("the program did not end cleanly");
}

BENCHMARK(SteadyStateOnTheSimulator)
    ->Iterations(1)
    ->Repetitions(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    return vireo::bench::RunWithRatios(argc, argv, [](const vireo::bench::RatioReporter& reporter) {
        using vireo::bench::AtLeast;
        using vireo::bench::AtMost;
        using vireo::bench::PrintFigure;
        const char* name = "SteadyStateOnTheSimulator";
        double value = 0.0;
        if (reporter.Counter(name, "cycles/s", value))
            PrintFigure("capture cycles per second / the timer's 100", value / TIMER_CYCLES_PER_SECOND,
                        AtLeast(0.95));
        if (reporter.Counter(name, "cpu share", value))
            PrintFigure("CPU time / wall time (share of one core), quietest window", value, AtMost(0.10));
        if (reporter.Counter(name, "cpu share mean", value))
            PrintFigure("CPU time / wall time (share of one core), whole run", value);
        if (reporter.Counter(name, "resident MiB", value))
            PrintFigure("resident memory (MiB)", value, AtMost(80));
    });
}
