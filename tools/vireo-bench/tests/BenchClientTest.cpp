// The bench's command line and unit discovery against simulated instruments that listen on their
// real control sockets, in a runtime folder of this test program's own.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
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

// Google Test must know its environments before the tests run, so the registration sits in the
// initializer of a namespace-scope variable. Google Test owns and deletes the object; the pointer
// itself is never read, hence the attribute.
[[maybe_unused]] testing::Environment* const runtimeFolder =
    testing::AddGlobalTestEnvironment(new sim::test::PrivateRuntimeFolder);

struct CommandRun {
    int exit;
    std::string out;
    std::string err;
};

// Runs the command line inside this process, with string streams in place of standard output and
// error, so a test can compare both texts exactly.
CommandRun Command(const std::vector<std::string>& arguments) {
    std::ostringstream out, err;
    int exit = RunCommandLine(arguments, out, err);
    return {exit, out.str(), err.str()};
}

// A failed discovery is recorded as a test failure and then looks like an empty list. Callers
// therefore assert the size before indexing, or use at(0), which throws on an empty list.
std::vector<UnitSocket> Units() {
    std::string error;
    std::optional<std::vector<UnitSocket>> units = FindUnits(error);
    EXPECT_TRUE(units) << error;
    return units.value_or(std::vector<UnitSocket>{});
}

// A failed query is recorded but does not stop the test; the caller then compares whatever the
// status holds, by default the initial values.
UnitStatus StatusOf(const UnitSocket& unit) {
    UnitStatus status;
    std::string error;
    EXPECT_EQ(QueryStatus(unit, status, error), Outcome::Done) << error;
    return status;
}

std::string Folder() {
    std::string error;
    std::shared_ptr<const sim::control::SocketFolder> folder = sim::control::SocketFolder::Open(error);
    EXPECT_TRUE(folder) << error;
    return folder ? folder->Path() : "";
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

TEST(BenchCommandLine, SetAndStatusReachTheRunningUnits) {
    // The checks below rely on discovery listing the units in the order they opened: only the
    // second starts with a square wave on input a, and that waveform is later expected of
    // units[1].
    SimUnit first, second("ideal,a=square");
    std::vector<UnitSocket> units = Units();
    ASSERT_EQ(units.size(), 2u);
    const std::string name = std::to_string(getpid()) + "-";
    // Both units belong to this process, so their names share its process id: with id 4242, both
    // begin with "4242-".
    EXPECT_EQ(units[0].name.substr(0, name.size()), name);

    // With two running, a change names its unit: it must not reach another program's.
    CommandRun ambiguous = Command({"--set", "a.probe=cal,b.freq=2k"});
    EXPECT_EQ(ambiguous.exit, EXIT_REFUSED);
    EXPECT_EQ(ambiguous.out, "");
    const std::string program = ": vireo_bench_client_test (pid " + std::to_string(getpid()) + ")";
    EXPECT_EQ(ambiguous.err, "vireo-bench: 2 simulated instruments are running; name one with --unit\n  " +
                                 units[0].name + program + "\n  " + units[1].name + program + "\n");
    // Input a is index 0 and b is index 1. Both units still having the generator on a shows that
    // the refusal came before anything was sent to either.
    for (const UnitSocket& unit : units) EXPECT_EQ(StatusOf(unit).config.probes[0], sim::Probe::Generator);

    CommandRun set = Command({"--unit", units[1].name, "--set", "a.probe=cal,b.freq=2k"});
    EXPECT_EQ(set.exit, EXIT_DONE) << set.err;
    EXPECT_EQ(set.out, units[1].name + ": ok\n");
    EXPECT_EQ(StatusOf(units[0]).config.probes[0], sim::Probe::Generator) << "the other unit is left alone";
    UnitStatus changed = StatusOf(units[1]);
    EXPECT_EQ(changed.config.probes[0], sim::Probe::CalPin);
    // The prefix k multiplies by 1000, so "2k" arrives as 2000, which a double holds exactly and
    // can be compared for equality.
    EXPECT_EQ(changed.config.signals[1].frequency, 2000.0);
    EXPECT_EQ(changed.config.signals[0].waveform, sim::Waveform::Square)
        << "the generator behind the CAL pin keeps its waveform";

    // 1-99 has the form of a unit's name, so it passes the usage check and is refused only because
    // no such unit runs. The message then lists the units that do.
    CommandRun gone = Command({"--unit=1-99", "--set", "a=dc"});
    EXPECT_EQ(gone.exit, EXIT_REFUSED);
    EXPECT_TRUE(
        Contains(gone.err, "vireo-bench: no simulated instrument 1-99 is running\n  " + units[0].name))
        << gone.err;
    CommandRun all = Command({"--status"});
    EXPECT_EQ(all.exit, EXIT_DONE) << "--status alone reads every unit";
    EXPECT_TRUE(Contains(all.out, units[0].name + ": ") && Contains(all.out, units[1].name + ": "))
        << all.out;

    // With one unit left, a change no longer has to name it. The two options together set first
    // and then report, so the ok line precedes the status.
    second.Close();
    CommandRun status = Command({"--set=a.probe=gen", "--status"});
    EXPECT_EQ(status.exit, EXIT_DONE) << status.err;
    // The text is compared only up to "restarts=". If that word were absent, find would give npos,
    // the whole output would be compared and the check would fail. The zero counts show that the
    // bench's own status queries are not counted as reads of the instrument.
    EXPECT_EQ(status.out.substr(0, status.out.find("restarts=")),
              units[0].name + ": ok\n" + units[0].name + ": vireo_bench_client_test (pid " +
                  std::to_string(getpid()) +
                  "), answering\n  statistics: status_reads=0 identification_reads=0 commands=0 ");
    // The commas on both sides make this match one whole option and not a piece of a longer one.
    EXPECT_TRUE(Contains(status.out, ",a.probe=gen,")) << status.out;
    EXPECT_TRUE(Contains(status.out, "  options: seed=1,")) << status.out;
}

TEST(BenchCommandLine, ExitStatusesAndMessages) {
    struct Row {
        std::vector<std::string> arguments;
        int exit;
        std::string message;  // part of standard error
    };
    // Malformed arguments give EXIT_USAGE, while well-formed ones with unacceptable options give
    // EXIT_REFUSED. In the second row the first option is valid, so it shows that one bad option
    // rejects the whole list. 1e-300p is about 1e-312, still above zero but far below the minimum
    // of 1u. "a=dc," with 70000 spaces makes 70005 characters, over the limit of 65536.
    const Row rows[] = {
        {{"--set", "a.probe=pin"}, EXIT_REFUSED, "option 'a.probe=pin': expected gen"},
        {{"--set", "a.amp=1,a=sinus"}, EXIT_REFUSED, "option 'a=sinus'"},
        {{"--set"}, EXIT_USAGE, "--set needs the options"},
        {{"--wait", "soon", "--status"}, EXIT_USAGE, "--wait needs seconds"},
        {{"--wait", "1"}, EXIT_USAGE, "--wait and --unit go with --set or --status"},
        {{"--unit", "1-1"}, EXIT_USAGE, "--wait and --unit go with --set or --status"},
        {{"--unit", "first", "--status"}, EXIT_USAGE, "--unit needs a unit's name, PID-N"},
        {{"--set", "slow=2147483647"}, EXIT_REFUSED, "expected a number of passes from 0 to 10000"},
        {{"--set", "a.freq=1e-300p"}, EXIT_REFUSED, "expected a frequency in hertz from 1u to 1G"},
        {{"--set", "a=dc," + std::string(70000, ' ')},
         EXIT_REFUSED,
         "the request is longer than 65536 bytes"},
        {{"--status", "--frobnicate"}, EXIT_USAGE, "unknown argument '--frobnicate'"},
    };
    // The amplitude 3 is a marker: had the row with a.amp=1 been applied in part, the check at the
    // end of the loop would read 1.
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
    // The vector type is spelled out because a range-for cannot deduce an element type from nested
    // braces.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--set", "a=cal"}, std::vector<std::string>{"--status"}}) {
        CommandRun run = Command(arguments);
        EXPECT_EQ(run.exit, EXIT_REFUSED);
        EXPECT_EQ(run.err, "vireo-bench: no simulated instrument is running\n");
    }
    // Only the lower bound is checked, since a busy machine may take longer than the 0.3 seconds
    // asked for.
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Command({"--wait", "0.3", "--status"}).exit, EXIT_REFUSED);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));

    // A unit that opens while the command waits is the one it sets.
    std::unique_ptr<SimUnit> late;
    // The thread alone touches `late` until it is joined, so no lock is needed. The 10 seconds
    // allowed leave ample room after the 200 ms delay.
    std::thread opener([&late] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        late = std::make_unique<SimUnit>();
    });
    CommandRun run = Command({"--wait", "10", "--set", "a.probe=gnd"});
    // Joining comes before the checks because the unit can answer before its constructor has
    // returned and `late` has been assigned.
    opener.join();
    EXPECT_EQ(run.exit, EXIT_DONE) << run.err;
    EXPECT_EQ(StatusOf(Units().at(0)).config.probes[0], sim::Probe::Ground);
}

TEST(BenchDiscovery, SocketsLeftBehindAreHandled) {
    // A process killed with its unit open leaves its socket behind.
    SimUnit::Module();
    // The pipe is made before the fork so that both processes hold it; the child uses it to report
    // that its unit is open.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives a test program that stops early
        SimUnit unit;
        char byte = 1;
        // The byte is written only once the unit is constructed, so its arrival means the socket
        // exists. _exit leaves without running destructors or the test program's exit handlers in
        // the child.
        if (write(ready[1], &byte, 1) != 1) _exit(1);
        pause();
        _exit(0);
    }
    char byte = 0;
    bool started = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    close(ready[1]);
    // SIGKILL cannot be caught, so the child's unit gets no chance to clean up. waitpid then reaps
    // the child, whose process id would otherwise still exist as a zombie.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    // Checked only after the child is killed and reaped, so that a failure here leaves no process
    // behind.
    ASSERT_TRUE(started);
    std::string killed;
    for (const fs::directory_entry& entry : fs::directory_iterator(Folder())) {
        // The hyphen ends the process id, so 123 does not match a socket of process 1234.
        if (entry.path().filename().string().starts_with(std::to_string(child) + "-")) killed = entry.path();
    }
    ASSERT_NE(killed, "") << "the killed process could not remove its socket";

    // A socket of a running process that nobody listens on (its unit failed after binding, say), and
    // files that are no unit's socket.
    const std::string silent = Folder() + "/" + std::to_string(getpid()) + "-999.sock";
    // bind creates the socket file, but without listen every connection to it is refused. Its name
    // carries this running process's id, so the id alone would make it look alive.
    sim::control::FileHandle bound(socket(AF_UNIX, SOCK_STREAM, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The copy includes the terminating null. On Linux sun_path has 108 bytes, so the path may
    // have at most 107 characters.
    std::memcpy(address.sun_path, silent.c_str(), silent.size() + 1);
    ASSERT_EQ(bind(bound.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string notes = Folder() + "/notes.txt";
    const std::string plainFile = Folder() + "/1-1.sock";
    // Each temporary stream closes at the end of its statement, so both files are complete before
    // discovery runs. 1-1.sock is named like a unit's socket but is a regular file.
    std::ofstream(notes) << "kept";
    std::ofstream(plainFile) << "kept";

    // This discovery is also what removes the two dead sockets, so it must come before the checks
    // that they are gone.
    EXPECT_TRUE(Units().empty());
    // symlink_status examines the directory entry itself and does not connect to the socket.
    EXPECT_FALSE(fs::exists(fs::symlink_status(killed))) << "removed";
    EXPECT_FALSE(fs::exists(fs::symlink_status(silent))) << "nobody listens: removed";
    CommandRun run = Command({"--set", "a=dc"});
    EXPECT_EQ(run.exit, EXIT_REFUSED);
    EXPECT_EQ(run.err, "vireo-bench: no simulated instrument is running\n");
    EXPECT_TRUE(fs::exists(notes) && fs::exists(plainFile)) << "left alone";

    SimUnit unit;
    EXPECT_EQ(Command({"--set", "a=dc"}).exit, EXIT_DONE) << "a live unit beside them is reached";
    // The runtime folder is shared by the whole test program, so these files are removed before
    // other tests use it.
    fs::remove(notes);
    fs::remove(plainFile);
}

// A unit whose process the bench cannot see (it runs in another process namespace, as in a
// container) is alive as long as its socket answers.
TEST(BenchDiscovery, AUnitOfAnotherProcessNamespaceIsKept) {
    if (geteuid() != 0) GTEST_SKIP() << "a process namespace of its own needs root here";
    // A trial run: a nonzero result means unshare is absent or not permitted. --fork is needed
    // because only children of the calling process enter the new process namespace.
    if (std::system("unshare --pid --fork true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "unshare --pid is not allowed on this machine";
    SimUnit unit("ideal,a=square");
    std::vector<UnitSocket> units = Units();
    ASSERT_EQ(units.size(), 1u);
    // In its own process namespace the bench sees no process with the unit's process id.
    const std::string bench = std::string("unshare --pid --fork ") + VIREO_BENCH_PATH + " --status";
    // Signal 0 delivers nothing and only tests whether the process id can be found, so a failure
    // proves that the namespace hides this process.
    const std::string check =
        "unshare --pid --fork sh -c 'kill -0 " + std::to_string(getpid()) + " 2>/dev/null'";
    EXPECT_NE(std::system(check.c_str()), 0) << "the namespace must hide this process";
    // The second run shows that the first did not remove the live unit's socket.
    for (int run = 0; run < 2; ++run) {
        std::FILE* output = popen(bench.c_str(), "r");
        ASSERT_NE(output, nullptr);
        std::string text;
        char chunk[4096];
        // The output is read to its end before pclose waits, so the bench cannot block on a full
        // pipe.
        for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, output)) > 0;) text.append(chunk, got);
        EXPECT_EQ(pclose(output), 0) << text;
        EXPECT_TRUE(Contains(text, units[0].name + ": vireo_bench_client_test")) << text;
        EXPECT_TRUE(fs::exists(fs::symlink_status(units[0].path))) << "the live unit's socket is kept";
    }
    EXPECT_EQ(Command({"--set", "a=dc"}).exit, EXIT_DONE);
}

}  // namespace vireo::simbench::test
