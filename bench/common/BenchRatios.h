// The benchmarks' common frame: repetitions in random order, the fastest CPU time of each benchmark
// kept (on a shared machine the slower runs mostly measure the other processes), and the ratios
// printed after the table, each against its goal. With VIREO_BENCH_REPORT naming a file, every
// printed line is also appended there as tab-separated fields (what, value, goal, verdict), which
// ./bench.sh gathers into one table.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vireo::bench {

inline constexpr const char* REPORT_VARIABLE = "VIREO_BENCH_REPORT";

struct Goal {
    enum class Kind { None, AtMost, AtLeast };
    Kind kind = Kind::None;
    double value = 0.0;

    std::string Text() const {
        if (kind == Kind::None) return "-";
        char text[32];
        std::snprintf(text, sizeof text, "%s %g", kind == Kind::AtMost ? "<=" : ">=", value);
        return text;
    }
    // "met", "MISSED", or "-" without a goal.
    const char* Verdict(double measured) const {
        if (kind == Kind::None) return "-";
        const bool met = kind == Kind::AtMost ? measured <= value : measured >= value;
        return met ? "met" : "MISSED";
    }
};

inline Goal AtMost(double value) {
    return Goal{Goal::Kind::AtMost, value};
}
inline Goal AtLeast(double value) {
    return Goal{Goal::Kind::AtLeast, value};
}

// One line of the ratio table, on standard output and in the report file.
inline void PrintFigure(const std::string& what, double value, Goal goal = {}) {
    std::printf("%-60s %10.3f  %-8s %s\n", what.c_str(), value, goal.Text().c_str(), goal.Verdict(value));
    const char* report = std::getenv(REPORT_VARIABLE);
    if (!report || !*report) return;
    if (std::FILE* file = std::fopen(report, "a")) {
        std::fprintf(file, "%s\t%.3f\t%s\t%s\n", what.c_str(), value, goal.Text().c_str(),
                     goal.Verdict(value));
        std::fclose(file);
    }
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(OutputOptions options = OO_Defaults) : ConsoleReporter(options) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            const std::string& name = run.run_name.function_name;
            const double time = run.GetAdjustedCPUTime();
            auto [entry, added] = fastest_.emplace(name, time);
            if (!added && time < entry->second) entry->second = time;
            for (const auto& [counter, value] : run.counters) counters_[name][counter] = value.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // numerator / denominator of the fastest times; nothing when either did not run.
    void PrintRatio(const std::string& what, const std::string& numerator, const std::string& denominator,
                    Goal goal = {}) const {
        const auto n = fastest_.find(numerator);
        const auto d = fastest_.find(denominator);
        if (n == fastest_.end() || d == fastest_.end() || d->second <= 0) return;
        PrintFigure(what, n->second / d->second, goal);
    }

    // The fastest time of a benchmark in the reporter's time unit, or a negative value.
    double Fastest(const std::string& name) const {
        const auto found = fastest_.find(name);
        return found == fastest_.end() ? -1.0 : found->second;
    }

    // A counter of the latest run of a benchmark; false when there is none.
    bool Counter(const std::string& benchmarkName, const std::string& counter, double& value) const {
        const auto run = counters_.find(benchmarkName);
        if (run == counters_.end()) return false;
        const auto found = run->second.find(counter);
        if (found == run->second.end()) return false;
        value = found->second;
        return true;
    }

private:
    std::map<std::string, double> fastest_;
    std::map<std::string, std::map<std::string, double>> counters_;
};

// Runs every registered benchmark with the default flags (command-line flags come later and win),
// then lets `printRatios` print its ratios.
inline int RunWithRatios(int argc, char** argv,
                         const std::function<void(const RatioReporter&)>& printRatios) {
    static char repetitions[] = "--benchmark_repetitions=9";
    static char interleaving[] = "--benchmark_enable_random_interleaving=true";
    static char aggregatesOnly[] = "--benchmark_report_aggregates_only=false";
    std::vector<char*> arguments{argv[0], repetitions, interleaving, aggregatesOnly};
    arguments.insert(arguments.end(), argv + 1, argv + argc);
    arguments.push_back(nullptr);
    int count = static_cast<int>(arguments.size()) - 1;
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;
    // Colours only on a terminal: ./bench.sh keeps the tables in log files.
    RatioReporter reporter(isatty(fileno(stdout)) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                  : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-60s %10s  %-8s %s\n", "Measure", "Value", "Goal", "");
    printRatios(reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace vireo::bench
