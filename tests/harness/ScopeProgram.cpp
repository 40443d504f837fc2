#include "ScopeProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

namespace vireo::harness {

namespace {

namespace fs = std::filesystem;

constexpr const char* CONFIG_FILE = "Vireo.ini";
constexpr const char* COUNTERS_FILE = "tap.counters";
constexpr const char* COMMANDS_FILE = "tap.commands";
constexpr const char* OUTPUT_FILE = "program.log";
constexpr double POLL_SECONDS = 0.02;
constexpr double KIB_PER_MIB = 1024.0;

// The calibration defaults with the stored flag set, in the file's own form (blank, value, blank,
// CR LF): the program starts as a calibrated unit does, without the first-start calibration.
constexpr const char* CALIBRATED_CONFIG =
    " 127 \r\n 127 \r\n 127 \r\n 127 \r\n 127 \r\n 127 \r\n 0 \r\n 0 \r\n 1 \r\n";

// The program's configuration and state folders (the toolkit's settings, the folders its file
// dialogs keep) beside its working folder: this run's own, never the user's, and not among the
// files a test finds in the working folder.
fs::path SettingsFolder(const fs::path& folder) {
    return folder.string() + "-settings";
}

fs::path MakeFolder() {
    std::string pattern = (fs::temp_directory_path() / "vireo-program-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return fs::path();
    return fs::path(pattern);
}

}  // namespace

ProgramFiles BuiltProgramFiles() {
    return ProgramFiles{VIREO_PROGRAM_FILE, VIREO_SIMULATOR_FILE, VIREO_TAP_FILE, VIREO_BUILD_FOLDER,
                        VIREO_START_SCRIPT};
}

double MonotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

void SleepSeconds(double seconds) {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

ScopeProgram::ScopeProgram(ProgramFiles files, std::string display)
    : files_(std::move(files)), display_(std::move(display)), folder_(MakeFolder()) {}

ScopeProgram::~ScopeProgram() {
    if (pid_ > 0 && exitStatus_ == -1 && WaitForExit(0.0) == -1) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (counters_) munmap(const_cast<TapCounters*>(counters_), sizeof(TapCounters));
    std::error_code ignored;
    if (!folder_.empty()) {
        fs::remove_all(folder_, ignored);
        fs::remove_all(SettingsFolder(folder_), ignored);
    }
}

void ScopeProgram::SetEnvironment(const std::string& name, const std::string& value) {
    environment_.emplace_back(name, value);
}

void ScopeProgram::AddArguments(const std::vector<std::string>& arguments) {
    arguments_.insert(arguments_.end(), arguments.begin(), arguments.end());
}

bool ScopeProgram::Start(const std::string& simulatorOptions, StartAs how) {
    if (folder_.empty() || pid_ > 0) return false;
    if (how == StartAs::Calibrated) std::ofstream(folder_ / CONFIG_FILE, std::ios::binary) << CALIBRATED_CONFIG;
    std::ofstream(folder_ / COMMANDS_FILE, std::ios::binary).flush();

    // The counters are mapped before the program starts, so they are readable (zero) at once.
    const fs::path countersPath = folder_ / COUNTERS_FILE;
    const int fd = open(countersPath.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    if (ftruncate(fd, sizeof(TapCounters)) != 0) {
        close(fd);
        return false;
    }
    void* memory = mmap(nullptr, sizeof(TapCounters), PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    if (memory == MAP_FAILED) return false;
    counters_ = static_cast<const TapCounters*>(memory);

    const std::string device = simulatorOptions.empty() ? files_.tap : files_.tap + ":" + simulatorOptions;
    const std::string output = (folder_ / OUTPUT_FILE).string();
    const std::string commands = (folder_ / COMMANDS_FILE).string();
    pid_ = fork();
    if (pid_ == 0) {
        if (chdir(folder_.c_str()) != 0) _exit(126);
        const int log = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (log >= 0) {
            dup2(log, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
            close(log);
        }
        setenv("DISPLAY", display_.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv(TAP_TARGET_VARIABLE, files_.simulator.c_str(), 1);
        setenv(TAP_COUNTERS_VARIABLE, countersPath.c_str(), 1);
        setenv(TAP_COMMANDS_VARIABLE, commands.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (SettingsFolder(folder_) / "config").c_str(), 1);
        setenv("XDG_STATE_HOME", (SettingsFolder(folder_) / "state").c_str(), 1);
        for (const auto& [name, value] : environment_) setenv(name.c_str(), value.c_str(), 1);
        if (how == StartAs::NewUser) {
            // The script seeds the folder and, the device being the tap, execs the program itself.
            setenv("VIREO_DEVICE", device.c_str(), 1);
            setenv("VIREO_RUN_DIR", folder_.c_str(), 1);
            execl("/bin/bash", "bash", files_.startScript.c_str(), files_.build.c_str(), static_cast<char*>(nullptr));
        } else {
            std::vector<char*> argv{const_cast<char*>(files_.program.c_str()), const_cast<char*>("--device"),
                                    const_cast<char*>(device.c_str())};
            for (std::string& argument : arguments_) argv.push_back(argument.data());
            argv.push_back(nullptr);
            execv(files_.program.c_str(), argv.data());
        }
        _exit(127);
    }
    return pid_ > 0;
}

TapCounters ScopeProgram::Counters() const {
    TapCounters copy{};
    if (counters_) ReadTapCounters(*counters_, copy);
    return copy;
}

bool ScopeProgram::WaitForBlocks(int64_t blocks, double seconds) {
    const double end = MonotonicSeconds() + seconds;
    while (MonotonicSeconds() < end) {
        if (Counters().blocksAcknowledged >= blocks) return true;
        if (!Running()) return false;
        SleepSeconds(POLL_SECONDS);
    }
    return false;
}

void ScopeProgram::Post(const std::string& line) {
    const std::string text = line + "\n";
    const int fd = open((folder_ / COMMANDS_FILE).c_str(), O_WRONLY | O_APPEND);
    if (fd < 0) return;
    // One write: the tap never sees half a line.
    if (write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size())) posted_ += 1;
    close(fd);
}

bool ScopeProgram::WaitForCommands(double seconds) {
    const double end = MonotonicSeconds() + seconds;
    while (MonotonicSeconds() < end) {
        if (Counters().commandsApplied >= posted_) return true;
        if (!Running()) return false;
        SleepSeconds(POLL_SECONDS);
    }
    return false;
}

bool ScopeProgram::Command(const std::string& line, double seconds) {
    Post(line);
    return WaitForCommands(seconds);
}

bool ScopeProgram::ReadProcess(ProcessFigures& figures) const {
    if (pid_ <= 0) return false;
    const std::string proc = "/proc/" + std::to_string(pid_);
    std::ifstream statFile(proc + "/stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    // Fields after the command name, which may hold blanks: state is field 3, utime 14, stime 15.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return false;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number == 14) user = std::stoull(field);
        if (number == 15) system = std::stoull(field);
    }
    figures.cpuSeconds = static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));

    std::ifstream status(proc + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) != 0) continue;
        figures.residentMiB = std::stod(line.substr(6)) / KIB_PER_MIB;
        return true;
    }
    return false;
}

int ScopeProgram::WaitForExit(double seconds) {
    if (pid_ <= 0) return -1;
    if (exitStatus_ != -1) return exitStatus_;
    const double end = MonotonicSeconds() + seconds;
    do {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return exitStatus_;
        }
        if (seconds > 0) SleepSeconds(POLL_SECONDS);
    } while (MonotonicSeconds() < end);
    return -1;
}

int ScopeProgram::Terminate(double seconds) {
    if (pid_ <= 0) return -1;
    if (WaitForExit(0.0) != -1) return exitStatus_;
    kill(pid_, SIGTERM);
    return WaitForExit(seconds);
}

std::string ScopeProgram::Output() const {
    std::ifstream file(folder_ / OUTPUT_FILE);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

}  // namespace vireo::harness
