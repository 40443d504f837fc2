// The built vireo-capture run as a user runs it: in a working folder of the test's own, with its
// standard output and error kept in files, started in the background so that a test can signal
// it once the state it waits for has come.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vireo::test {

namespace fs = std::filesystem;

// Generous for a loaded machine; every wait polls for the state it means.
inline constexpr auto DEADLINE = std::chrono::seconds(120);
inline constexpr auto POLL = std::chrono::milliseconds(20);

inline std::string ReadWhole(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Polls `done` until it holds or the deadline passes.
inline bool WaitFor(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + DEADLINE;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(POLL);
    }
    return done();
}

// A folder of the test's own, removed afterwards: the working folder and the files.
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (fs::temp_directory_path() / "vireo-capture-test-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

class CaptureProcess {
public:
    // Starts vireo-capture with `arguments` in `folder`; `environment` entries ("NAME=value") are
    // added to the test's own environment.
    CaptureProcess(const fs::path& folder, std::vector<std::string> arguments,
                   const std::vector<std::string>& environment = {})
        : out_(folder / ("stdout-" + std::to_string(++count_))),
          err_(folder / ("stderr-" + std::to_string(count_))) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        for (const std::string& entry : environment) {
            const std::string name = entry.substr(0, entry.find('=') + 1);
            std::erase_if(env, [&](const std::string& e) { return e.starts_with(name); });
            if (entry.back() != '=') env.push_back(entry);  // "NAME=" alone removes NAME
        }
        arguments.insert(arguments.begin(), VIREO_CAPTURE_PATH);
        std::vector<char*> argv, envp;
        for (std::string& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        if (posix_spawn(&pid_, VIREO_CAPTURE_PATH, &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~CaptureProcess() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    bool Started() const { return pid_ > 0; }
    void Signal(int number) { kill(pid_, number); }
    // The exit status once it has ended (-1 past the deadline or on a signal death).
    int Wait() {
        if (exited_) return status_;
        int raw = 0;
        const bool ended = WaitFor([&] { return waitpid(pid_, &raw, WNOHANG) == pid_; });
        exited_ = ended;
        status_ = ended && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return status_;
    }
    bool Running() {
        int raw = 0;
        if (exited_) return false;
        if (waitpid(pid_, &raw, WNOHANG) == pid_) {
            exited_ = true;
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
            return false;
        }
        return true;
    }
    std::string Out() const { return ReadWhole(out_); }
    std::string Err() const { return ReadWhole(err_); }

private:
    static inline int count_ = 0;
    fs::path out_, err_;
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = -1;
};

struct Finished {
    int status;
    std::string out, err;
};

// Runs vireo-capture to its end.
inline Finished RunCapture(const fs::path& folder, const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment = {}) {
    CaptureProcess process(folder, arguments, environment);
    const int status = process.Wait();
    return {status, process.Out(), process.Err()};
}

// A stored calibration at the trims' centre values, as the installed program's tests use.
inline void WriteCalibration(const fs::path& file) {
    std::ofstream(file, std::ios::binary) << "127\r\n127\r\n127\r\n127\r\n127\r\n127\r\n127\r\n127\r\n1\r\n";
}

}  // namespace vireo::test
