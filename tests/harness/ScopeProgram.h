// The real vireo program as a user runs it: in its own working folder (calibration stored, so no
// first-start calibration, or as a new user's first start), on an X display, on the simulated instrument behind the instrument
// tap. The test reads the tap's counters, steers the instrument through the tap's command file,
// and reads the process's CPU time and resident memory from /proc.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "TapCounters.h"

namespace vireo::harness {

struct ProgramFiles {
    std::string program;      // bin/vireo
    std::string simulator;    // lib/libvireosim.so
    std::string tap;          // the instrument tap module
    std::string build;        // the build folder (bin/, lib/, share/vireo/)
    std::string startScript;  // scripts/start-vireo.sh, which ./run.sh ends in
};

// How the program is started.
enum class StartAs {
    Calibrated,  // directly, in a folder holding a stored calibration: no first-start calibration
    NewUser,     // through the start script, as ./run.sh starts it, in a folder without Vireo.ini
};

// The program, simulator and tap of this build.
ProgramFiles BuiltProgramFiles();

struct ProcessFigures {
    double cpuSeconds = 0.0;   // user + system time of all the program's threads
    double residentMiB = 0.0;  // VmRSS
};

class ScopeProgram {
public:
    ScopeProgram(ProgramFiles files, std::string display);
    ScopeProgram(const ScopeProgram&) = delete;
    ScopeProgram& operator=(const ScopeProgram&) = delete;
    // Kills a program that is still running and removes the working folder.
    ~ScopeProgram();

    // Sets a variable of the program's environment; before Start.
    void SetEnvironment(const std::string& name, const std::string& value);
    // Further arguments after the program's --device; before Start (Calibrated starts only).
    void AddArguments(const std::vector<std::string>& arguments);
    // Starts the program on the simulated instrument with `simulatorOptions` (may be empty).
    bool Start(const std::string& simulatorOptions, StartAs how = StartAs::Calibrated);
    // Waits until the instrument has acknowledged `blocks` blocks (the splash is over by then).
    bool WaitForBlocks(int64_t blocks, double seconds);
    TapCounters Counters() const;
    // Appends a command line; the tap applies it at the next capture cycle's connection probe.
    void Post(const std::string& line);
    // Posts and waits until the tap has applied it.
    bool Command(const std::string& line, double seconds);
    // Waits until the tap has applied every posted line.
    bool WaitForCommands(double seconds);

    bool ReadProcess(ProcessFigures& figures) const;
    // The exit status once the program has ended within `seconds`; -1 while it runs on.
    int WaitForExit(double seconds);
    bool Running() { return WaitForExit(0.0) == -1; }
    // SIGTERM, as closing the window does; returns the exit status (-1: did not end).
    int Terminate(double seconds);

    pid_t Pid() const { return pid_; }
    const std::filesystem::path& Folder() const { return folder_; }
    // What the program wrote on standard output and error.
    std::string Output() const;

private:
    ProgramFiles files_;
    std::string display_;
    std::vector<std::pair<std::string, std::string>> environment_;
    std::vector<std::string> arguments_;
    std::filesystem::path folder_;
    pid_t pid_ = -1;
    int exitStatus_ = -1;
    const TapCounters* counters_ = nullptr;
    int64_t posted_ = 0;
};

// Seconds on CLOCK_MONOTONIC, the clock the tap stamps its counters with.
double MonotonicSeconds();
void SleepSeconds(double seconds);

}  // namespace vireo::harness
