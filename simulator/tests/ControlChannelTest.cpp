// The control channel through its real socket: what a request changes in a running unit, what it
// refuses, and who may reach it. The units of this test program keep their sockets in a runtime
// folder of their own, never among the user's real units.
#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>

#include "ControlSocket.h"
#include "Options.h"
#include "PrivateRuntimeFolder.h"
#include "SimHarness.h"

namespace vireo::sim::test {

namespace {

namespace fs = std::filesystem;
using control::Exchange;
using control::Exchanged;

// The user the forked child becomes in the refusal test. That part runs only as root, so this id
// is sure to differ from the unit's owner.
constexpr uid_t NOBODY = 65534;

// Registered during static initialisation, because GoogleTest has to know an environment before
// the tests run. GoogleTest owns and deletes the object; the variable exists only to make the call
// happen.
[[maybe_unused]] testing::Environment* const runtimeFolder =
    testing::AddGlobalTestEnvironment(new PrivateRuntimeFolder);

// Opens the folder afresh on each call instead of keeping the path, because one test changes
// XDG_RUNTIME_DIR and TMPDIR between calls and expects a different folder.
std::string Folder() {
    std::string error;
    std::shared_ptr<const control::SocketFolder> folder = control::SocketFolder::Open(error);
    EXPECT_TRUE(folder) << error;
    return folder ? folder->Path() : "";
}

// The sockets in the folder: one per open unit.
std::vector<std::string> Sockets() {
    std::vector<std::string> sockets;
    for (const fs::directory_entry& entry : fs::directory_iterator(Folder())) {
        if (entry.path().extension() == control::SOCKET_SUFFIX) sockets.push_back(entry.path().string());
    }
    return sockets;
}

// The one open unit's socket.
std::string UnitSocket() {
    // Needs exactly one open unit. The check is an EXPECT because GoogleTest's ASSERT macros only
    // work in functions that return void.
    std::vector<std::string> sockets = Sockets();
    EXPECT_EQ(sockets.size(), 1u);
    return sockets.empty() ? "" : sockets.front();
}

// Checks only that an answer came back. An "error: ..." reply counts as answered too, so each
// caller compares the text itself.
std::string Ask(const std::string& request) {
    Exchanged exchanged = Exchange(UnitSocket(), request);
    EXPECT_EQ(exchanged.outcome, Exchanged::Outcome::Answered) << exchanged.error;
    return exchanged.reply;
}

// The options part of the unit's status reply.
std::string ReportedOptions() {
    std::string reply = Ask("status");
    // The options run from here to the end of the reply, so they have to stay its last item. A
    // reply without them gives an empty string.
    size_t options = reply.find(" options=");
    return options == std::string::npos ? "" : reply.substr(options + std::strlen(" options="));
}

// The few figures that tell the test signals apart. A measured record and an expected one have the
// same form, so a table row can state its result directly.
struct Picture {
    double mean;
    int32_t peakToPeak;
    int rises;  // rising crossings of the centre line after sample 0
    bool flat;  // every sample on the lowest or highest level
};

// Rises and flatness are taken from the first OVERVIEW samples, so the record must hold at least
// that many.
Picture Measure(const std::vector<int32_t>& samples) {
    Picture picture{Mean(samples), PeakToPeak(samples), 0, true};
    auto [low, high] = std::minmax_element(samples.begin(), samples.begin() + OVERVIEW);
    for (int i = 1; i < OVERVIEW; ++i) {
        // A rise needs one sample below the centre and the next on or above it. A period that
        // starts on the centre at sample 0 is therefore not counted.
        if (samples[i - 1] < CENTRE && samples[i] >= CENTRE) ++picture.rises;
        // One level of rounding is allowed. In a sine of 128 levels peak to peak, a sample on the
        // centre is 64 away from both extremes and clears the flag. A constant record has equal
        // extremes and stays flat.
        if (std::abs(samples[i] - *low) > 1 && std::abs(samples[i] - *high) > 1) picture.flat = false;
    }
    return picture;
}

// A 50 kHz sine of 2 V at 1 V/div, DC coupled and 10 us/div: five periods of 100 samples.
constexpr const char* RUNNING_SINE = "ideal,a=sine,a.freq=50k,a.amp=2";
// 2 V either side of zero is four divisions at 1 V/div. They fill 128 levels, so a division is 32
// levels. Five periods start on a rise at sample 0, which is not counted, and that leaves four
// rises.
constexpr Picture SINE_PICTURE{CENTRE, 128, 4, false};

// The input setting has to be in place before the first pass, in which the unit asks the PC for
// its settings. The expected pictures hold only for this gain and coupling.
void StartRunning(ScriptedPc& pc) {
    pc.answers.inputA = GAIN_1V + DC + SOURCE_CH1;
    pc.Pass();
    ASSERT_TRUE(pc.RunUntilBlocks(1, 10));
}

void ExpectPicture(const std::vector<int32_t>& samples, const Picture& expected) {
    Picture picture = Measure(samples);
    EXPECT_NEAR(picture.mean, expected.mean, 1.0);
    EXPECT_NEAR(picture.peakToPeak, expected.peakToPeak, 1);
    // A crossing at either end of the record may fall just inside or outside it, hence the
    // tolerance of one. The counts used here, 0, 4 and 9, remain distinct.
    EXPECT_NEAR(picture.rises, expected.rises, 1);
    EXPECT_EQ(picture.flat, expected.flat);
}

}  // namespace

// Each row starts a new unit from the same sine, so no row depends on what an earlier one set.
TEST(SimControlChannel, OptionsSetThroughTheSocketChangeTheNextBlock) {
    struct Row {
        const char* name;
        std::vector<std::string> requests;
        Picture picture;
    };
    // Levels follow from 32 per volt. The CAL pin's 2 V gives CENTRE + 64; its half period of 500
    // us outlasts the 100 us record, so nothing crosses. The triangle swings 0.5 V around 1 V,
    // from CENTRE + 16 to CENTRE + 48, and never reaches the centre either. The rows also show
    // that names and values may be in either case, and that spaces around an item are ignored.
    const Row rows[] = {
        {"waveform", {"set a=square"}, {CENTRE, 128, 4, true}},
        {"frequency", {"set a.freq=100k"}, {CENTRE, 128, 9, false}},
        {"amplitude", {"set a.amp=1"}, {CENTRE, 64, 4, false}},
        // Triggered on its rising edge, the pin's 1 kHz square stays at 2 V for the whole record.
        {"probe to the CAL pin", {"set a.probe=cal"}, {CENTRE + 64, 0, 0, true}},
        {"probe to ground", {"set A.Probe=GND"}, {CENTRE, 0, 0, true}},
        {"probe to the CAL pin and back", {"set a.probe=cal", "set a.probe=gen"}, SINE_PICTURE},
        {"several items in one request",
         {"set a=triangle, a.amp=500m ,a.offset=1"},
         {CENTRE + 32, 32, 0, false}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The port closes at the end of each turn and takes its socket with it, which keeps
        // UnitSocket down to one candidate.
        SimPort port(RUNNING_SINE);
        ScriptedPc pc(port.handle);
        StartRunning(pc);
        // Checking the sine first proves that the later picture comes from the requests.
        ExpectPicture(pc.Last().samples, SINE_PICTURE);
        for (const std::string& request : row.requests) EXPECT_EQ(Ask(request), "ok") << request;
        // Waits for a block captured after the replies; the last one held until then still shows
        // the old options.
        ASSERT_TRUE(pc.RunUntilBlocks(1, 10));
        ExpectPicture(pc.Last().samples, row.picture);
    }
}

// The probe and the generator are separate settings: moving the probe changes what is measured,
// not what the generator is set to.
TEST(SimControlChannel, TheCalPinIsAConnectionThatKeepsTheGeneratorSettings) {
    SimPort port(RUNNING_SINE);
    ScriptedPc pc(port.handle);
    StartRunning(pc);
    const std::string generator = ReportedOptions();
    // The status writes numbers out in full, so 50k comes back as 50000. The commas on both sides
    // make the search match whole items, so an amplitude of 20 would not pass for 2.
    ASSERT_NE(generator.find(",a=sine,a.freq=50000,a.amp=2,"), std::string::npos) << generator;
    ASSERT_NE(generator.find(",a.probe=gen,"), std::string::npos) << generator;

    // The frequency is changed while the probe is on the pin. The status must show 2000 although
    // the picture below shows only the pin's level.
    ASSERT_EQ(Ask("set a.probe=cal,a.freq=2k"), "ok");
    std::string atPin = ReportedOptions();
    EXPECT_NE(atPin.find(",a=sine,a.freq=2000,a.amp=2,"), std::string::npos)
        << "the generator keeps its waveform and takes new settings while unplugged: " << atPin;
    EXPECT_NE(atPin.find(",a.probe=cal,"), std::string::npos) << atPin;
    ASSERT_TRUE(pc.RunUntilBlocks(1, 10));
    ExpectPicture(pc.Last().samples, {CENTRE + 64, 0, 0, true});

    ASSERT_EQ(Ask("set a.probe=gen,a.freq=50k"), "ok");
    // Comparing the whole string shows that the detour left no other option changed.
    EXPECT_EQ(ReportedOptions(), generator);
    ASSERT_TRUE(pc.RunUntilBlocks(1, 10));
    ExpectPicture(pc.Last().samples, SINE_PICTURE);

    // "a=cal" keeps its meaning: the generator itself makes the calibration signal.
    ASSERT_EQ(Ask("set a=cal"), "ok");
    // Choosing this waveform also replaces frequency, amplitude and offset. 1 V around an offset
    // of 1 V swings between 0 and 2 V.
    EXPECT_NE(ReportedOptions().find(",a=cal,a.freq=1000,a.amp=1,a.offset=1,"), std::string::npos);
}

TEST(SimControlChannel, PowerAndPlugReachTheRunningUnit) {
    struct Row {
        const char* off;
        const char* on;
        int32_t identification;
    };
    // The last value is what the PC reads instead of the identification: 0x00 from a unit without
    // power, 0xFF from an empty port. A fault name without a value switches the fault on.
    const Row rows[] = {{"set off=1", "set off=0", 0x00}, {"set absent", "set absent=0", 0xFF}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.off);
        SimPort port(RUNNING_SINE);
        ScriptedPc pc(port.handle);
        StartRunning(pc);
        ASSERT_EQ(Ask(row.off), "ok");
        EXPECT_EQ(B_command_connect(port.handle, PORT_BASE), row.identification);
        ASSERT_EQ(Ask(row.on), "ok");
        EXPECT_EQ(B_command_connect(port.handle, PORT_BASE), IDENTIFICATION);
        // A unit that comes back starts over and asks for its settings again, so it needs this
        // pass before blocks can be expected.
        pc.Pass();
        EXPECT_TRUE(pc.RunUntilBlocks(1, 10)) << "powered again, the unit captures";
    }
}

TEST(SimControlChannel, AWrongRequestIsRefusedAndChangesNothing) {
    struct Row {
        std::string request;
        std::string reply;
    };
    // A request is applied whole or not at all: in the first row a.amp=1 is valid, yet it must not
    // take effect because the item after it is wrong. The row of 62 characters shows how a request
    // is quoted: unprintable bytes become '?', and the text is cut after 40 characters, here two
    // marks and 38 letters, before the dots.
    const Row rows[] = {
        {"set a.amp=1,a=sinus", "error: option 'a=sinus': expected sine, square, triangle, dc, noise or cal"},
        {"set a.probe=pin",
         "error: option 'a.probe=pin': expected gen (the signal generator), cal (the "
         "calibration pin) or gnd (ground)"},
        {"set a.amp=1,a.freq=0", "error: option 'a.freq=0': expected a frequency in hertz from 1u to 1G"},
        {"set a.freq=1e-300p", "error: option 'a.freq=1e-300p': expected a frequency in hertz from 1u to 1G"},
        {"set slow=2147483647",
         "error: option 'slow=2147483647': expected a number of passes from 0 to 10000"},
        {"set ext.offseterr=1", "error: option 'ext.offseterr=1': the external input has no unit errors"},
        {"a=square", "error: unknown request 'a=square': expected 'set OPTIONS' or 'status'"},
        {"status a=square", "error: unknown request 'status a=square': 'status' takes nothing after it"},
        {"status extra", "error: unknown request 'status extra': 'status' takes nothing after it"},
        {"\x01\x7f" + std::string(60, 'x'),
         "error: unknown request '??" + std::string(38, 'x') + "...': expected 'set OPTIONS' or 'status'"},
        {"", "error: unknown request '': expected 'set OPTIONS' or 'status'"},
    };
    // One unit serves all rows, so a change that slipped through would also show in the rows after
    // it.
    SimPort port(RUNNING_SINE);
    ScriptedPc pc(port.handle);
    StartRunning(pc);
    const std::string options = ReportedOptions();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.request);
        EXPECT_EQ(Ask(row.request), row.reply);
        // The options and the next picture are both checked, since a setting could change in the
        // report without reaching the signal, or the other way round.
        EXPECT_EQ(ReportedOptions(), options);
        ASSERT_TRUE(pc.RunUntilBlocks(1, 10));
        ExpectPicture(pc.Last().samples, SINE_PICTURE);
    }
}

TEST(SimControlChannel, StatusGivesTheUnitsStatisticsAndOptions) {
    SimPort port(RUNNING_SINE);
    ScriptedPc pc(port.handle);
    StartRunning(pc);
    ASSERT_TRUE(pc.RunUntilBlocks(4, 10));
    std::string reply = Ask("status");
    std::string prefix = "ok program=vireosim_test pid=" + std::to_string(getpid()) + " unit=";
    ASSERT_EQ(reply.substr(0, prefix.size()), prefix) << reply;
    // Five blocks are the one from StartRunning and the four above. The spaces around each item
    // keep 5 from matching 50.
    for (const char* item : {" hung=0 ", " blocks_acknowledged=5 ", " captures=5 ", " roll_samples=0 "})
        EXPECT_NE(reply.find(item), std::string::npos) << item << " in " << reply;
    // Only the presence of these items is checked, not their values.
    for (const char* name : {"status_reads", "commands", "uptime", "record_clock"})
        EXPECT_NE(reply.find(std::string(" ") + name + "="), std::string::npos) << name;

    // The reported options, applied to any unit, give this one.
    std::string options = ReportedOptions();
    std::string error;
    std::optional<OptionList> parsed = ParseOptions(options, error);
    ASSERT_TRUE(parsed) << error;
    // Starts from a default configuration, not from this unit's, so the strings can only agree if
    // the report carries every option in which the two differ.
    UnitConfig config;
    ApplyOptions(*parsed, config);
    EXPECT_EQ(FormatOptions(config), options);

    // The control channel does not depend on the unit answering its port, which is what lets a
    // bench find a hung unit and restart it.
    ASSERT_EQ(Ask("set hang=0"), "ok");
    EXPECT_NE(Ask("status").find(" hung=1 "), std::string::npos) << "a hung unit still answers its bench";
}

TEST(SimControlChannel, TheSocketIsPrivateAndGoesWithItsUnit) {
    std::string path;
    {
        SimPort port(RUNNING_SINE);
        path = UnitSocket();
        std::string name = fs::path(path).filename().string();
        // The file name begins with the process id and a dash. Units of one process share that
        // part, so the rest of the name has to tell them apart.
        EXPECT_EQ(name.substr(0, name.find('-')), std::to_string(getpid())) << name;
        struct stat folder {
        }, socket{};
        // lstat looks at the entry itself, so a link in place of the folder or the socket would
        // not pass as its target.
        ASSERT_EQ(lstat(Folder().c_str(), &folder), 0);
        ASSERT_EQ(lstat(path.c_str(), &socket), 0);
        // The mask drops the file type and keeps the set-id and sticky bits, so none of those may
        // be set either.
        EXPECT_EQ(folder.st_mode & 07777, 0700u);
        EXPECT_TRUE(S_ISSOCK(socket.st_mode));
        EXPECT_EQ(socket.st_mode & 07777, 0600u);
        EXPECT_EQ(socket.st_uid, geteuid());
        EXPECT_EQ(fs::path(Folder()).parent_path(), fs::path(std::getenv("XDG_RUNTIME_DIR")));
        {
            SimPort second(RUNNING_SINE);
            EXPECT_EQ(Sockets().size(), 2u) << "a socket for each open unit";
        }
        // Closing the second unit must remove its own socket only.
        EXPECT_EQ(Sockets().size(), 1u);
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << "closing the unit removes its socket";
    EXPECT_EQ(Exchange(path, "status").outcome, Exchanged::Outcome::NotListening);
}

TEST(SimControlChannel, WithoutAUsableRuntimeFolderThePrivateTemporaryFolderServes) {
    // Copied into a string because the pointer from getenv may not survive the setenv calls below,
    // and the value is needed again at the end.
    const std::string runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string scratch = runtime + "/scratch";
    const std::string fallback = scratch + "/vireo-sim-" + std::to_string(geteuid());
    fs::create_directories(scratch + "/open");
    // Set explicitly, because the mode of a newly created folder depends on the umask.
    fs::permissions(scratch + "/open", fs::perms(0755));
    fs::create_directories(scratch + "/private");
    fs::permissions(scratch + "/private", fs::perms(0700));
    // The target is a private folder that would do by itself, so a refusal can only be due to the
    // link.
    fs::create_symlink(scratch + "/private", scratch + "/link");
    setenv("TMPDIR", scratch.c_str(), 1);
    struct Row {
        const char* name;
        std::optional<std::string> runtime;
        bool fallbackOpenToOthers;  // a folder of ours that others could enter is made private again
    };
    // Each row makes the runtime folder unusable in a different way. An empty optional means that
    // the variable is not set at all.
    const Row rows[] = {{"unset", std::nullopt, false},
                        {"relative", "relative/folder", false},
                        {"missing", scratch + "/missing", true},
                        {"others may enter", scratch + "/open", false},
                        {"a link", scratch + "/link", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.runtime) {
            setenv("XDG_RUNTIME_DIR", row.runtime->c_str(), 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
        fs::remove_all(fallback);
        if (row.fallbackOpenToOthers) {
            fs::create_directories(fallback);
            // Left open on purpose: the unit must tighten it to 0700, which is checked below as
            // owner_all.
            fs::permissions(fallback, fs::perms(0755));
        }
        {
            // The inner block closes the unit before the next row deletes the folder its socket is
            // in.
            SimPort port(RUNNING_SINE);
            std::vector<std::string> sockets = Sockets();
            ASSERT_EQ(sockets.size(), 1u);
            EXPECT_EQ(fs::path(sockets.front()).parent_path(), fs::path(fallback));
            EXPECT_EQ(fs::status(fallback).permissions(), fs::perms::owner_all);
            EXPECT_EQ(Exchange(sockets.front(), "status").outcome, Exchanged::Outcome::Answered);
        }
    }

    // A link, or a file, in the place of the folder is never used.
    for (const char* impostor : {"link", "file"}) {
        SCOPED_TRACE(impostor);
        // remove_all deletes a link without following it, so the private folder behind the link
        // survives for the check at the end.
        fs::remove_all(fallback);
        if (std::string(impostor) == "link") {
            fs::create_directory_symlink(scratch + "/private", fallback);
        } else {
            std::FILE* file = std::fopen(fallback.c_str(), "w");
            ASSERT_NE(file, nullptr);
            std::fclose(file);
        }
        std::string error;
        // XDG_RUNTIME_DIR still holds the link from the last row, so the fallback is the only
        // folder left to try, and opening must fail with an error that names it.
        EXPECT_FALSE(control::SocketFolder::Open(error));
        EXPECT_NE(error.find(fallback), std::string::npos) << error;
        EXPECT_NE(error.find(std::string(impostor) == "link" ? " is a link" : " is not a folder"),
                  std::string::npos)
            << error;
        SimPort port(RUNNING_SINE);
        EXPECT_NE(port.handle, INVALID_HANDLE) << "the unit works without its control channel";
        // Shows that nothing was created through the link.
        EXPECT_TRUE(fs::is_empty(scratch + "/private"));
    }
    unsetenv("TMPDIR");
    // The environment belongs to the whole process, and later tests look for their sockets in the
    // original folder.
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    fs::remove_all(scratch);
}

TEST(SimControlChannel, TheFolderIsUsedThroughWhatWasOpenedNotThroughItsPath) {
    std::string error;
    std::shared_ptr<const control::SocketFolder> folder = control::SocketFolder::Open(error);
    ASSERT_TRUE(folder) << error;
    const std::string path = folder->Path();
    const std::string moved = path + "-moved";
    // Someone swaps the folder for another of the same name after it was opened and checked.
    ASSERT_EQ(rename(path.c_str(), moved.c_str()), 0);
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    // The address must lead to the folder that was opened, whatever now stands under its old name.
    const std::string address = folder->Address("probe.sock");
    control::FileHandle bound(socket(AF_UNIX, SOCK_STREAM, 0));
    sockaddr_un socketAddress{};
    socketAddress.sun_family = AF_UNIX;
    // The strict comparison leaves room for the terminating zero, which the copy below includes.
    ASSERT_LT(address.size(), sizeof socketAddress.sun_path);
    std::memcpy(socketAddress.sun_path, address.c_str(), address.size() + 1);
    ASSERT_EQ(bind(bound.Get(), reinterpret_cast<sockaddr*>(&socketAddress), sizeof socketAddress), 0)
        << std::strerror(errno);
    EXPECT_TRUE(fs::is_socket(moved + "/probe.sock")) << "bound in the folder that was opened";
    EXPECT_TRUE(fs::is_empty(path)) << "nothing in the one that took its place";
    EXPECT_EQ(control::Probe(address), control::Listener::Stale) << "bound, not listening";
    // The substitute has to go before the real folder can take its name back; later tests use that
    // folder.
    fs::remove_all(path);
    ASSERT_EQ(rename(moved.c_str(), path.c_str()), 0);
    // Closing a bound socket does not remove its file, so the test deletes it.
    fs::remove(path + "/probe.sock");
}

// A connection that is opened and then says nothing, as a careless script or another process of
// the user's may hold it.
control::FileHandle IdleConnection(const std::string& path) {
    control::FileHandle connection(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // A failed connection gives an empty handle, and the caller decides whether that matters.
    if (connect(connection.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return {};
    return connection;
}

TEST(SimControlChannel, IdleClientsCannotKeepOthersOut) {
    SimPort port(RUNNING_SINE);
    ScriptedPc pc(port.handle);
    StartRunning(pc);
    const std::string path = UnitSocket();

    std::vector<control::FileHandle> idle;
    for (int i = 0; i < 30; ++i) idle.push_back(IdleConnection(path));
    // One that starts a request and never ends it.
    control::FileHandle halfway = IdleConnection(path);
    // These eight bytes have no newline, so the unit is left waiting for the rest of the line.
    // MSG_NOSIGNAL turns a connection closed by the unit into an error instead of a signal that
    // ends the test program.
    ASSERT_EQ(send(halfway.Get(), "set a=sq", 8, MSG_NOSIGNAL), 8);
    // And a process that keeps opening idle connections the whole time.
    std::atomic<bool> stop{false};
    std::thread flood([&] {
        std::vector<control::FileHandle> held;
        while (!stop) {
            held.push_back(IdleConnection(path));
            // Holds on to the three newest connections and lets go of the oldest, so new ones keep
            // arriving without piling up.
            if (held.size() > 3) held.erase(held.begin());
        }
    });
    for (int request = 0; request < 20; ++request) {
        // The amplitude set here is the one the unit already has, so the sine picture at the end
        // still applies.
        Exchanged exchanged = Exchange(path, request % 2 ? "status" : "set a.amp=2");
        ASSERT_EQ(exchanged.outcome, Exchanged::Outcome::Answered)
            << "request " << request << ": " << exchanged.error;
        EXPECT_EQ(exchanged.reply.substr(0, 2), "ok");
    }
    stop = true;
    flood.join();
    EXPECT_TRUE(pc.RunUntilBlocks(1, 10)) << "the unit captures as before";
    ExpectPicture(pc.Last().samples, SINE_PICTURE);
}

TEST(SimControlChannel, ARequestTooLongIsToldSo) {
    SimPort port(RUNNING_SINE);
    const std::string path = UnitSocket();
    // Twelve characters of a valid request, then MAX_LINE spaces, which makes it twelve too long.
    // Acting on just the start of it would change the amplitude to 1, which the last check would
    // notice.
    const std::string tooLong = "set a.amp=1," + std::string(control::MAX_LINE, ' ');
    // Exchange reports this failure itself; the outcome is not Answered.
    Exchanged exchanged = Exchange(path, tooLong);
    EXPECT_EQ(exchanged.outcome, Exchanged::Outcome::Failed);
    EXPECT_EQ(exchanged.error, "the request is longer than 65536 bytes");

    // A client that sends it all the same hears why, once the unit has read past the limit.
    control::FileHandle connection = IdleConnection(path);
    ASSERT_TRUE(connection);
    // Sending runs in its own thread so that the reply can be read meanwhile. A request of this
    // size may not fit in the socket's buffer, and send would then block until the unit reads.
    std::thread writer([&] {
        const std::string wire = tooLong + "\n";
        size_t sent = 0;
        while (sent < wire.size()) {
            ssize_t wrote = send(connection.Get(), wire.data() + sent, wire.size() - sent, MSG_NOSIGNAL);
            // The unit may close the connection before it has taken everything; that ends the
            // sending and is not an error here.
            if (wrote <= 0) break;
            sent += static_cast<size_t>(wrote);
        }
    });
    std::string reply;
    // The deadline makes a missing reply fail the test instead of blocking it.
    EXPECT_TRUE(control::ReadLine(connection.Get(), reply,
                                  std::chrono::steady_clock::now() + std::chrono::seconds(30)));
    writer.join();
    EXPECT_EQ(reply, "error: the request is longer than 65536 bytes");
    EXPECT_NE(ReportedOptions().find(",a.amp=2,"), std::string::npos) << "nothing changed";
}

TEST(SimControlChannel, APeerOfAnotherUserIsRefused) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // Both ends of the pair were made by this process, so the peer's user is its own; any other id
    // must be refused.
    EXPECT_TRUE(control::PeerRunsAs(pair[0], geteuid()));
    EXPECT_FALSE(control::PeerRunsAs(pair[0], geteuid() + 1));
    close(pair[0]);
    close(pair[1]);

    if (geteuid() != 0) GTEST_SKIP() << "a connection as another user needs root";
    SimPort port(RUNNING_SINE);
    const std::string options = ReportedOptions();
    const std::string path = UnitSocket();
    // Someone opened the folder and the socket to everybody; the unit still refuses other users.
    ASSERT_EQ(chmod(Folder().c_str(), 0711), 0);
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    ASSERT_EQ(chmod(std::getenv("XDG_RUNTIME_DIR"), 0711), 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int replyPipe[2];
    ASSERT_EQ(pipe(replyPipe), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only system calls here: the parent has other threads.
        close(replyPipe[0]);
        int connection = -1;
        // For root, setuid gives up the real, effective and saved ids together, so the connection
        // is made entirely as the other user.
        if (setuid(NOBODY) == 0) connection = socket(AF_UNIX, SOCK_STREAM, 0);
        if (connection < 0 || connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            _exit(2);
        const char request[] = "set a=dc\n";
        if (write(connection, request, sizeof request - 1) < 0) _exit(3);
        char reply[256];
        ssize_t got = read(connection, reply, sizeof reply);
        if (got > 0 && write(replyPipe[1], reply, static_cast<size_t>(got)) < 0) _exit(4);
        _exit(0);
    }
    // The parent has to close its copy of the writing end, otherwise the read loop would never see
    // the end of the data.
    close(replyPipe[1]);
    std::string reply;
    char chunk[256];
    for (ssize_t got; (got = read(replyPipe[0], chunk, sizeof chunk)) > 0;)
        reply.append(chunk, static_cast<size_t>(got));
    close(replyPipe[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Made private again before the checks, so a failed one cannot leave it open for later tests.
    chmod(std::getenv("XDG_RUNTIME_DIR"), 0700);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other user reached the socket";
    EXPECT_EQ(reply, "error: refused: the unit belongs to another user\n");
    // The child asked for a=dc; equal options show that the request was refused before it was
    // applied.
    EXPECT_EQ(ReportedOptions(), options);
}

}  // namespace vireo::sim::test
