// Opening the stand-ins that VIREO_PORT_DEVICE names, handles, and the file stand-in.
#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "RecorderFixture.h"

namespace vireo::portlink::test {

namespace fs = std::filesystem;

namespace {

constexpr int32_t BLOCK = PORTLINK_BLOCK_SAMPLES;
// Negative, so it can't be mistaken for a loaded byte (0..255): an entry that still holds it was
// never written.
constexpr int32_t UNTOUCHED = -777;
constexpr uint32_t FILE_PORT_BASE = PIO_PORT_BASE;

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp replaces the six X's in place, so the pattern has to be a writable string. On
        // failure the path stays empty, which the tests assert against before they use it.
        std::string pattern = (fs::temp_directory_path() / "portlink-test-XXXXXX").string();
        path_ = mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
    }
    ~TempFolder() {
        // Taking the error code keeps a file system error from being thrown out of the destructor,
        // which would end the test process.
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    // A copy would name the same folder, and whichever object died first would delete it under the
    // other.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

std::vector<uint8_t> ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the old content. The stream closes on return, so the bytes are in the file before a
// device opens it.
void WriteAll(const fs::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

TEST(PortLinkOpen, DriverModulesOpenWithTheirOptionsOrNotAtAll) {
    TempFolder temp;
    ASSERT_FALSE(temp.path().empty());
    const fs::path notALibrary = temp.path() / "garbage.so";
    WriteAll(notALibrary, {1, 2, 3});
    const std::string recorder = RECORDER_PATH;
    struct Case {
        std::string device;
        bool opens;
        std::optional<std::string> options;  // what pio_open received, when it was called
    };
    // Text after the colon that ends the path arrives unchanged, further colons included: ":a:b"
    // is received as "a:b". The refused option is the one case that reaches pio_open and still
    // gives no handle, so it expects recorded options together with a failed open.
    const Case cases[] = {
        {recorder, true, std::nullopt},
        {recorder + ":", true, ""},
        {recorder + ":seed=7,signal=sine", true, "seed=7,signal=sine"},
        {recorder + ":a:b", true, "a:b"},
        {recorder + ":" RECORDER_REFUSE_OPTION, false, RECORDER_REFUSE_OPTION},
        {PARTIAL_DRIVER_PATH, false, std::nullopt},
        {PORTLINK_PATH, false, std::nullopt},  // a library, but no driver
        {notALibrary.string(), false, std::nullopt},
        {(temp.path() / "missing.so").string(), false, std::nullopt},
        {(temp.path() / "missing").string(), false, std::nullopt},
        {temp.path().string(), false, std::nullopt},  // a folder is no device
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        recorder_reset();
        DeviceVariable device(c.device);
        intptr_t handle = skopenvxd();
        EXPECT_EQ(handle != INVALID_HANDLE, c.opens);
        // The other names never get as far as the recorder's pio_open, so there are no options to
        // compare. A null pointer from the recorder means none were passed, which must stay
        // distinct from an empty string.
        if (c.device.starts_with(recorder)) {
            const char* options = recorder_options();
            EXPECT_EQ(options ? std::optional<std::string>(options) : std::nullopt, c.options);
        }
        // A failed open gave -1, which the handle table never hands out, so closing it returns 0.
        EXPECT_EQ(skclosehandle(handle), c.opens ? 1 : 0);
        EXPECT_EQ(recorder_count(), 0u) << "opening and closing touch no register";
    }
}

// Handles that the table doesn't hold are served by AbsentDevice. The results follow from the
// sequences: init reports that its write was not accepted, the reads give 0, and send and the
// loads return 1 whatever the device does.
TEST(PortLinkOpen, EveryCallOnAnUnknownHandleFailsQuietly) {
    recorder_reset();
    DeviceVariable device(RECORDER_PATH);
    intptr_t closed = skopenvxd();
    ASSERT_NE(closed, INVALID_HANDLE);
    ASSERT_EQ(skclosehandle(closed), 1);
    // Four ways to miss the table: the failure value, a number already removed, 0, which lies
    // below the first handle (1), and a number far above those handed out.
    for (intptr_t handle : {INVALID_HANDLE, closed, intptr_t{0}, intptr_t{0x7FFF1234}}) {
        SCOPED_TRACE(handle);
        std::vector<int32_t> buffer(BLOCK + 1, UNTOUCHED);
        EXPECT_EQ(B_command_init(handle, PORT_BASE), 0);
        EXPECT_EQ(B_command_send(handle, PORT_BASE, 4), 1);
        EXPECT_EQ(B_command_rcv(handle, PORT_BASE), 0);
        EXPECT_EQ(B_command_connect(handle, PORT_BASE), 0);
        EXPECT_EQ(B_data_load(handle, PORT_BASE, buffer.data()), 1);
        EXPECT_EQ(B_data_load_1(handle, PORT_BASE, buffer.data()), 1);
        EXPECT_EQ(B_scroll_data_load(handle, PORT_BASE, buffer.data()), 1);
        // The block loads ran to their end and stored the 0 of a failed read. The roll load can't
        // disturb this check, since it moves only entries 0 to 499.
        EXPECT_EQ(buffer[BLOCK - 1], 0);
        EXPECT_EQ(buffer[BLOCK], UNTOUCHED);
        EXPECT_EQ(skclosehandle(handle), 0);
    }
    EXPECT_EQ(recorder_count(), 0u) << "nothing reaches the driver";
}

TEST(PortLinkOpen, HandlesAreIndependentAndNeverReused) {
    DeviceVariable device(RECORDER_PATH);
    intptr_t first = skopenvxd();
    intptr_t second = skopenvxd();
    ASSERT_NE(first, INVALID_HANDLE);
    ASSERT_NE(second, INVALID_HANDLE);
    EXPECT_NE(first, second);
    EXPECT_EQ(skclosehandle(first), 1);
    recorder_reset();
    EXPECT_EQ(B_command_init(second, PORT_BASE), 1) << "closing one handle leaves the other open";
    // Opened after the first handle was closed, so a table that refilled freed numbers would
    // return that number again. The counter only rises: if the first was n, the second is n+1 and
    // this one n+2.
    intptr_t third = skopenvxd();
    EXPECT_NE(third, first);
    EXPECT_EQ(skclosehandle(second), 1);
    EXPECT_EQ(skclosehandle(third), 1);
}

// The simulated instrument is the libvireosim.so beside libportlink.so, wherever that is installed:
// a copy of the library in a fresh folder, with the recorder installed under the simulator's name.
TEST(PortLinkOpen, SimLoadsTheModuleBesideTheLibrary) {
    TempFolder temp;
    ASSERT_FALSE(temp.path().empty());
    fs::copy_file(PORTLINK_PATH, temp.path() / "libportlink.so");
    void* portlink = dlopen((temp.path() / "libportlink.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(portlink, nullptr) << dlerror();
    // The copy's functions are reached through dlsym, because a plain call to skopenvxd would go
    // to the library this test program is bound to, not to the copy in the folder.
    auto open = reinterpret_cast<intptr_t (*)()>(dlsym(portlink, "skopenvxd"));
    auto close = reinterpret_cast<int32_t (*)(intptr_t)>(dlsym(portlink, "skclosehandle"));
    auto send = reinterpret_cast<int32_t (*)(intptr_t, int32_t, int32_t)>(dlsym(portlink, "B_command_send"));
    ASSERT_TRUE(open && close && send);

    {
        // This failed open comes before the module is installed, so the later cases also show that
        // a failure isn't remembered: each open looks for the module again.
        DeviceVariable device("sim");
        EXPECT_EQ(open(), INVALID_HANDLE) << "no simulator installed beside this copy";
    }

    fs::copy_file(RECORDER_PATH, temp.path() / "libvireosim.so");
    // Loading a file that is already loaded yields the same instance, so the counters and options
    // read through this handle are the ones that the library's own requests change.
    void* simulator = dlopen((temp.path() / "libvireosim.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(simulator, nullptr) << dlerror();
    auto options = reinterpret_cast<const char* (*)()>(dlsym(simulator, "recorder_options"));
    auto count = reinterpret_cast<size_t (*)()>(dlsym(simulator, "recorder_count"));
    ASSERT_TRUE(options && count);

    struct Case {
        const char* device;
        std::optional<std::string> options;
    };
    const Case cases[] = {{"sim", std::nullopt}, {"sim:", ""}, {"sim:seed=3,a=square", "seed=3,a=square"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        DeviceVariable device(c.device);
        intptr_t handle = open();
        ASSERT_NE(handle, INVALID_HANDLE);
        EXPECT_EQ(options() ? std::optional<std::string>(options()) : std::nullopt, c.options);
        // The record isn't reset between cases, so the send is measured as a difference. Its ten
        // requests are one idle write, three data writes, idle, strobe, two idle writes, release
        // and rest.
        size_t before = count();
        send(handle, PORT_BASE, 1);
        EXPECT_EQ(count() - before, 10u) << "requests go to the simulator beside the library";
        EXPECT_EQ(close(handle), 1);
    }
    // The copy stays loaded: its handle table is meant to live as long as the process.
    dlclose(simulator);
}

// /dev/port's stand-in: the registers are the bytes at 0x378 + offset of a file.
TEST(PortLinkFile, RegistersAreTheBytesAt0x378PlusOffset) {
    TempFolder temp;
    ASSERT_FALSE(temp.path().empty());
    const fs::path port = temp.path() / "port";
    const uint32_t data = FILE_PORT_BASE + PIO_DATA_REG;
    const uint32_t control = FILE_PORT_BASE + PIO_CONTROL_REG;
    const uint32_t ecr = FILE_PORT_BASE + PIO_ECR_REG;
    // The file reaches 15 bytes past the ECR, the highest of the three registers, so each access
    // falls inside it and the final comparison would also notice a file that had grown.
    std::vector<uint8_t> image(ecr + 16, 0);
    image[data] = 0x3C;  // what the adapter presents on the data lines
    WriteAll(port, image);

    DeviceVariable device(port.string());
    intptr_t handle = skopenvxd();
    ASSERT_NE(handle, INVALID_HANDLE);

    EXPECT_EQ(B_command_rcv(handle, PORT_BASE), 0x3C);
    // The receive ends at rest: data input (0x20) plus init (0x04).
    EXPECT_EQ(ReadAll(port)[control], 0x24);
    EXPECT_EQ(B_command_init(handle, PORT_BASE), 1);
    EXPECT_EQ(ReadAll(port)[ecr], 0x20);
    std::vector<int32_t> buffer(BLOCK + 1, UNTOUCHED);
    EXPECT_EQ(B_data_load_1(handle, 0, buffer.data()), 1);
    EXPECT_EQ(buffer[0], 0x3C);
    EXPECT_EQ(buffer[BLOCK - 1], 0x3C);
    EXPECT_EQ(buffer[BLOCK], UNTOUCHED);
    // A block load ends on channel B's idle value, data input plus select-in (0x20 + 0x08), and
    // doesn't go back to rest. The port argument of 0 made no difference.
    EXPECT_EQ(ReadAll(port)[control], 0x28);
    // Only the low byte is sent: 0x2F1 & 0xFF = 0xF1. The send also puts the control register back
    // to 0x24.
    EXPECT_EQ(B_command_send(handle, PORT_BASE, 0x2F1), 1);

    std::vector<uint8_t> expected = image;
    expected[data] = 0xF1;
    expected[control] = 0x24;
    expected[ecr] = 0x20;
    EXPECT_EQ(ReadAll(port), expected) << "no byte but the three registers changes";
    EXPECT_EQ(skclosehandle(handle), 1);
}

}  // namespace vireo::portlink::test
