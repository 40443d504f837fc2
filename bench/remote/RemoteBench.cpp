// What remote control costs the capture cycle: the real vireo under Xvfb on the simulated
// instrument at the default settings, started with --remote, behind the instrument tap that counts
// its capture cycles. One client stays connected throughout; in blocks that alternate with quiet
// ones it queries :MEASure:FREQuency? CHANnel1 in a loop, each query waiting for its answer, as a
// script polling a reading does. The capture cycles per second of the quiet blocks against the
// querying ones is the share of the cycle the queries take (1.02 = 2 %); both kinds of block meet
// the same machine, since they alternate and which goes first changes. Goal: at most 2 %. The
// program's CPU time per capture cycle in both, the queries answered per second and the round trip
// are reported beside it.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "../common/BenchRatios.h"
#include "Loopback.h"
#include "ScopeProgram.h"
#include "XDisplay.h"

namespace {

using namespace vireo::harness;

constexpr double START_SECONDS = 30.0;
constexpr double WARM_UP_SECONDS = 5.0;
constexpr int BLOCK_PAIRS = 15;
constexpr double BLOCK_SECONDS = 2.0;
constexpr double REPLY_SECONDS = 10.0;
constexpr double END_SECONDS = 15.0;
constexpr const char* QUERY = ":MEASure:FREQuency? CHANnel1";

// The client's querying loop, on a thread of its own, switched on and off between blocks.
class QueryingClient {
public:
    explicit QueryingClient(LineClient& client) : client_(client), thread_([this] { Loop(); }) {}
    ~QueryingClient() {
        ending_ = true;
        thread_.join();
    }
    // Starts or stops the querying; returns once the query on its way, if any, is answered.
    void SetQuerying(bool on) {
        querying_ = on;
        while (!on && busy_) std::this_thread::yield();
    }
    int64_t Answered() const { return answered_; }
    double RoundTripSeconds() const { return roundTrips_; }
    bool Failed() const { return failed_; }

private:
    void Loop() {
        std::string reply;
        while (!ending_) {
            if (!querying_ || failed_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            busy_ = true;
            const double start = MonotonicSeconds();
            if (client_.Query(QUERY, reply, REPLY_SECONDS)) {
                roundTrips_ = roundTrips_ + (MonotonicSeconds() - start);
                answered_ = answered_ + 1;
            } else {
                failed_ = true;
            }
            busy_ = false;
        }
    }

    LineClient& client_;
    std::atomic<bool> ending_{false}, querying_{false}, busy_{false}, failed_{false};
    std::atomic<int64_t> answered_{0};
    std::atomic<double> roundTrips_{0.0};
    std::thread thread_;
};

struct Totals {
    double cycles = 0.0, span = 0.0, cpu = 0.0;
};

void CaptureCycleWithoutAndWithQueryingClient(benchmark::State& bench) {
    Xvfb xvfb;
    if (!xvfb.Start()) return bench.SkipWithError("Xvfb could not be started");
    const int port = FreeLoopbackPort();
    if (port == 0) return bench.SkipWithError("no free loopback port");
    ScopeProgram program(BuiltProgramFiles(), xvfb.Display());
    program.AddArguments({"--remote=" + std::to_string(port)});
    if (!program.Start("") || !program.WaitForBlocks(1, START_SECONDS))
        return bench.SkipWithError("the program did not capture");
    LineClient client;
    std::string reply;
    if (!client.Connect(port, START_SECONDS) || !client.Query("*IDN?", reply, REPLY_SECONDS))
        return bench.SkipWithError("the program's remote control did not answer");
    SleepSeconds(WARM_UP_SECONDS);

    QueryingClient querying(client);
    Totals totals[2];  // 0 quiet, 1 querying
    for (auto _ : bench) {
        const double start = MonotonicSeconds();
        for (int pair = 0; pair < BLOCK_PAIRS; ++pair) {
            for (int k = 0; k < 2; ++k) {
                const int on = (k + pair) % 2;
                querying.SetQuerying(on == 1);
                const TapCounters before = program.Counters();
                ProcessFigures cpuBefore, cpuAfter;
                program.ReadProcess(cpuBefore);
                SleepSeconds(BLOCK_SECONDS);
                const TapCounters after = program.Counters();
                if (!program.ReadProcess(cpuAfter)) return bench.SkipWithError("the program ended");
                totals[on].cycles += static_cast<double>(after.cycles - before.cycles);
                totals[on].span += after.lastProbe - before.lastProbe;
                totals[on].cpu += cpuAfter.cpuSeconds - cpuBefore.cpuSeconds;
            }
        }
        querying.SetQuerying(false);
        bench.SetIterationTime(MonotonicSeconds() - start);
    }
    if (querying.Failed()) return bench.SkipWithError("a query went unanswered");
    if (totals[0].span <= 0 || totals[1].span <= 0 || totals[0].cycles <= 0 || totals[1].cycles <= 0)
        return bench.SkipWithError("no capture cycles counted");
    bench.counters["quiet cycles/s"] = totals[0].cycles / totals[0].span;
    bench.counters["querying cycles/s"] = totals[1].cycles / totals[1].span;
    bench.counters["quiet cpu us/cycle"] = totals[0].cpu / totals[0].cycles * 1e6;
    bench.counters["querying cpu us/cycle"] = totals[1].cpu / totals[1].cycles * 1e6;
    const double answered = static_cast<double>(querying.Answered());
    bench.counters["queries/s"] = answered / (BLOCK_PAIRS * BLOCK_SECONDS);
    bench.counters["round trip ms"] = answered > 0 ? querying.RoundTripSeconds() / answered * 1e3 : 0.0;
    client.Close();
    if (program.Terminate(END_SECONDS) != 0) bench.SkipWithError("the program did not end cleanly");
}

BENCHMARK(CaptureCycleWithoutAndWithQueryingClient)
    ->Iterations(1)
    ->Repetitions(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    return vireo::bench::RunWithRatios(argc, argv, [](const vireo::bench::RatioReporter& reporter) {
        using vireo::bench::AtMost;
        using vireo::bench::PrintFigure;
        const char* name = "CaptureCycleWithoutAndWithQueryingClient";
        double quiet = 0.0, querying = 0.0;
        if (reporter.Counter(name, "quiet cycles/s", quiet) &&
            reporter.Counter(name, "querying cycles/s", querying) && querying > 0)
            PrintFigure("capture cycles per second, quiet client / querying client", quiet / querying,
                        AtMost(1.02));
        double quietCpu = 0.0, queryingCpu = 0.0;
        if (reporter.Counter(name, "quiet cpu us/cycle", quietCpu) &&
            reporter.Counter(name, "querying cpu us/cycle", queryingCpu) && quietCpu > 0)
            PrintFigure("program CPU per capture cycle, querying / quiet client", queryingCpu / quietCpu);
        double value = 0.0;
        if (reporter.Counter(name, "queries/s", value)) PrintFigure("queries answered per second", value);
        if (reporter.Counter(name, "round trip ms", value)) PrintFigure("query round trip (ms)", value);
    });
}
