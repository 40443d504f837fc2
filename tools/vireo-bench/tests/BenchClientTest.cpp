// The bench's command line and unit discovery against simulated instruments that listen on their
// real control sockets, in a runtime folder of this test program's own.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "BenchClient.h"
#include "ControlSocket.h"
#include "PrivateRuntimeFolder.h"
#include "SimUnits.h"

namespace vireo::simbench::test {

namespace {

namespace fs = std::filesystem;

[[maybe_unused]] testing::Environment* const runtimeFolder =
    testing::AddGlobalTestEnvironment(new sim::test::PrivateRuntimeFolder);

struct CommandRun {
    int exit;
    std::string out;
    std::string err;
};

CommandRun Command(const std::vector<std::string>& arguments) {
    std::ostringstream out, err;
    int exit = RunCommandLine(arguments, out, err);
    return {exit, out.str(), err.str()};
}

std::vector<UnitSocket> Units() {
    std::string error;
    std::optional<std::vector<UnitSocket>> units = FindUnits(error);
    EXPECT_TRUE(units) << error;
    return units.value_or(std::vector<UnitSocket>{});
}

UnitStatus StatusOf(const UnitSocket& unit) {
    UnitStatus status;
    std::string error;
    EXPECT_EQ(QueryStatus(unit, status, error), Outcome::Done) << error;
    return status;
}

std::string Folder() {
    std::string error;
    return sim::control::SocketFolder(error).value_or("");
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

TEST(BenchCommandLine, SetAndStatusReachTheRunningUnits) {
    SimUnit first, second("ideal,a=square");
    std::vector<UnitSocket> units = Units();
    ASSERT_EQ(units.size(), 2u);
    const std::string name = std::to_string(getpid()) + "-";
    EXPECT_EQ(units[0].name.substr(0, name.size()), name);

    CommandRun set = Command({"--set", "a.probe=cal,b.freq=2k"});
    EXPECT_EQ(set.exit, EXIT_DONE) << set.err;
    EXPECT_EQ(set.out, units[0].name + ": ok\n" + units[1].name + ": ok\n");
    for (const UnitSocket& unit : units) {
        UnitStatus status = StatusOf(unit);
        EXPECT_EQ(status.config.probes[0], sim::Probe::CalPin) << unit.name;
        EXPECT_EQ(status.config.signals[1].frequency, 2000.0) << unit.name;
    }
    EXPECT_EQ(StatusOf(units[1]).config.signals[0].waveform, sim::Waveform::Square)
        << "the generator behind the CAL pin keeps its waveform";

    CommandRun status = Command({"--set=a.probe=gen", "--status"});
    EXPECT_EQ(status.exit, EXIT_DONE) << status.err;
    EXPECT_EQ(status.out.substr(0, status.out.find("restarts=")),
              units[0].name + ": ok\n" + units[0].name + ": vireo_bench_client_test (pid " +
                  std::to_string(getpid()) +
                  "), answering\n  statistics: status_reads=0 identification_reads=0 commands=0 ");
    EXPECT_TRUE(Contains(status.out, ",a.probe=gen,")) << status.out;
    EXPECT_TRUE(Contains(status.out, "  options: seed=1,")) << status.out;
}

TEST(BenchCommandLine, ExitStatusesAndMessages) {
    struct Row {
        std::vector<std::string> arguments;
        int exit;
        std::string message;  // part of standard error
    };
    const Row rows[] = {
        {{"--set", "a.probe=pin"}, EXIT_REFUSED, "option 'a.probe=pin': expected gen"},
        {{"--set", "a.amp=1,a=sinus"}, EXIT_REFUSED, "option 'a=sinus'"},
        {{"--set"}, EXIT_USAGE, "--set needs the options"},
        {{"--wait", "soon", "--status"}, EXIT_USAGE, "--wait needs seconds"},
        {{"--wait", "1"}, EXIT_USAGE, "--wait goes with --set or --status"},
        {{"--status", "--frobnicate"}, EXIT_USAGE, "unknown argument '--frobnicate'"},
    };
    SimUnit unit("ideal,a.amp=3");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments.front());
        CommandRun run = Command(row.arguments);
        EXPECT_EQ(run.exit, row.exit);
        EXPECT_TRUE(Contains(run.err, row.message)) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(StatusOf(Units().at(0)).config.signals[0].amplitude, 3.0) << "nothing changed";
    }
    CommandRun help = Command({"--help"});
    EXPECT_EQ(help.exit, EXIT_DONE);
    EXPECT_TRUE(Contains(help.out, "vireo-bench --set OPTIONS"));
    EXPECT_TRUE(IsCommandLine({"--status"}));
    EXPECT_FALSE(IsCommandLine({})) << "no arguments: the window";
}

TEST(BenchCommandLine, NoUnitRunningAndWaitingForOne) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--set", "a=cal"}, std::vector<std::string>{"--status"}}) {
        CommandRun run = Command(arguments);
        EXPECT_EQ(run.exit, EXIT_REFUSED);
        EXPECT_EQ(run.err, "vireo-bench: no simulated instrument is running\n");
    }
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Command({"--wait", "0.3", "--status"}).exit, EXIT_REFUSED);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));

    // A unit that opens while the command waits is the one it sets.
    std::unique_ptr<SimUnit> late;
    std::thread opener([&late] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        late = std::make_unique<SimUnit>();
    });
    CommandRun run = Command({"--wait", "10", "--set", "a.probe=gnd"});
    opener.join();
    EXPECT_EQ(run.exit, EXIT_DONE) << run.err;
    EXPECT_EQ(StatusOf(Units().at(0)).config.probes[0], sim::Probe::Ground);
}

TEST(BenchDiscovery, SocketsLeftBehindAreHandled) {
    // A process killed with its unit open leaves its socket behind.
    SimUnit::Module();
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives a test program that stops early
        SimUnit unit;
        char byte = 1;
        if (write(ready[1], &byte, 1) != 1) _exit(1);
        pause();
        _exit(0);
    }
    char byte = 0;
    bool started = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    close(ready[1]);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ASSERT_TRUE(started);
    std::string killed;
    for (const fs::directory_entry& entry : fs::directory_iterator(Folder())) {
        if (entry.path().filename().string().starts_with(std::to_string(child) + "-")) killed = entry.path();
    }
    ASSERT_NE(killed, "") << "the killed process could not remove its socket";

    // A socket of a running process that nobody listens on, and files that are no unit's socket.
    const std::string silent = Folder() + "/" + std::to_string(getpid()) + "-999.sock";
    sim::control::FileHandle bound(socket(AF_UNIX, SOCK_STREAM, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, silent.c_str(), silent.size() + 1);
    ASSERT_EQ(bind(bound.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string notes = Folder() + "/notes.txt";
    const std::string plainFile = Folder() + "/1-1.sock";
    std::ofstream(notes) << "kept";
    std::ofstream(plainFile) << "kept";

    std::vector<UnitSocket> units = Units();
    EXPECT_FALSE(fs::exists(fs::symlink_status(killed))) << "removed";
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0].path, silent);
    UnitStatus status;
    std::string error;
    EXPECT_EQ(QueryStatus(units[0], status, error), Outcome::Closed);
    CommandRun run = Command({"--set", "a=dc"});
    EXPECT_EQ(run.exit, EXIT_REFUSED);
    EXPECT_EQ(run.err, "vireo-bench: no simulated instrument is running\n");
    EXPECT_TRUE(fs::exists(silent) && fs::exists(notes) && fs::exists(plainFile)) << "left alone";

    SimUnit unit;
    EXPECT_EQ(Command({"--set", "a=dc"}).exit, EXIT_DONE) << "a live unit beside them is reached";
    fs::remove(silent);
    fs::remove(notes);
    fs::remove(plainFile);
}

}  // namespace vireo::simbench::test
