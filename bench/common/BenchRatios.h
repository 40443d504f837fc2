// The benchmarks' common frame: repetitions in random order, the fastest CPU time of each benchmark
// kept (on a shared machine the slower runs mostly measure the other processes), and the ratios
// printed after the table.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vireo::bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            const double time = run.GetAdjustedCPUTime();
            auto [entry, added] = fastest_.emplace(run.run_name.function_name, time);
            if (!added && time < entry->second) entry->second = time;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // numerator / denominator of the fastest times; nothing when either did not run.
    void PrintRatio(const char* what, const std::string& numerator, const std::string& denominator) const {
        const auto n = fastest_.find(numerator);
        const auto d = fastest_.find(denominator);
        if (n == fastest_.end() || d == fastest_.end() || d->second <= 0) return;
        std::printf("%-64s %8.3f\n", what, n->second / d->second);
    }

    // The fastest time of a benchmark in the reporter's time unit, or a negative value.
    double Fastest(const std::string& name) const {
        const auto found = fastest_.find(name);
        return found == fastest_.end() ? -1.0 : found->second;
    }

private:
    std::map<std::string, double> fastest_;
};

// Runs every registered benchmark with the default flags (command-line flags come later and win),
// then lets `printRatios` print its ratios.
inline int RunWithRatios(int argc, char** argv, const std::function<void(const RatioReporter&)>& printRatios) {
    static char repetitions[] = "--benchmark_repetitions=9";
    static char interleaving[] = "--benchmark_enable_random_interleaving=true";
    static char aggregatesOnly[] = "--benchmark_report_aggregates_only=false";
    std::vector<char*> arguments{argv[0], repetitions, interleaving, aggregatesOnly};
    arguments.insert(arguments.end(), argv + 1, argv + argc);
    arguments.push_back(nullptr);
    int count = static_cast<int>(arguments.size()) - 1;
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    printRatios(reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace vireo::bench
