// Opens portlink on the recording driver and turns its log into comparable requests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "RecordingDriver.h"
#include "piodriver.h"
#include "portlink.h"

namespace vireo::portlink::test {

constexpr intptr_t INVALID_HANDLE = -1;
constexpr int32_t PORT_BASE = 888;
// Four bytes of offset followed by the byte to write; a read request carries the offset alone.
constexpr uint32_t WRITE_REQUEST_SIZE = 5;
constexpr uint32_t READ_REQUEST_SIZE = 4;
constexpr uint32_t READ_REPLY_SIZE = 1;

// Mirrors RecordedRequest field by field, adding the equality and printing that the assertions on
// whole sequences use.
struct Request {
    uint32_t code;
    uint32_t inSize;
    uint32_t outSize;
    uint32_t offset;
    int32_t value;
    bool operator==(const Request&) const = default;
};

// The value is printed in hex as well, so a recorded -1 appears as ffffffff.
inline std::ostream& operator<<(std::ostream& out, const Request& r) {
    return out << (r.code == IOCTL_PORT_WRITE_BYTE  ? "write"
                   : r.code == IOCTL_PORT_READ_BYTE ? "read"
                                                    : "code?")
               << "(in " << r.inSize << ", out " << r.outSize << ", offset 0x" << std::hex << r.offset
               << ", value 0x" << r.value << std::dec << ")";
}

inline Request Write(uint32_t offset, int32_t value) {
    return {IOCTL_PORT_WRITE_BYTE, WRITE_REQUEST_SIZE, 0, offset, value};
}
inline Request Control(int32_t value) {
    return Write(PIO_CONTROL_REG, value);
}
// A data register read, with the byte the recorder replied.
inline Request ReadData(int32_t reply) {
    return {IOCTL_PORT_READ_BYTE, READ_REQUEST_SIZE, READ_REPLY_SIZE, PIO_DATA_REG, reply};
}

// Copies the log, so the result stays usable when later requests or a reset change the recorder's
// own storage.
inline std::vector<Request> Recorded() {
    const RecordedRequest* log = recorder_requests();
    std::vector<Request> requests;
    for (size_t i = 0; i < recorder_count(); ++i)
        requests.push_back({log[i].code, log[i].inSize, log[i].outSize, log[i].offset, log[i].value});
    return requests;
}

// Sets VIREO_PORT_DEVICE for one test and puts back what was there before.
class DeviceVariable {
public:
    explicit DeviceVariable(const std::string& value) {
        // The old value is copied before setenv, which may invalidate the pointer from getenv. The
        // flag tells a variable that was empty from one that was unset.
        if (const char* old = std::getenv(NAME)) previous_ = old, hadPrevious_ = true;
        setenv(NAME, value.c_str(), 1);
    }
    ~DeviceVariable() {
        if (hadPrevious_)
            setenv(NAME, previous_.c_str(), 1);
        else
            unsetenv(NAME);
    }
    // A copy would restore the variable a second time, possibly in the middle of another test.
    DeviceVariable(const DeviceVariable&) = delete;
    DeviceVariable& operator=(const DeviceVariable&) = delete;

private:
    static constexpr const char* NAME = "VIREO_PORT_DEVICE";
    std::string previous_;
    bool hadPrevious_ = false;
};

// A handle on a freshly reset recorder, closed after the test.
class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Reset comes before the open, since it would otherwise wipe the options that pio_open
        // recorded.
        recorder_reset();
        handle = skopenvxd();
        ASSERT_NE(handle, INVALID_HANDLE);
    }
    void TearDown() override {
        // TearDown also runs when the assertion in SetUp fails, and then there is nothing to
        // close. A test that closes the handle itself must set it to INVALID_HANDLE first.
        if (handle != INVALID_HANDLE) {
            EXPECT_NE(skclosehandle(handle), 0);
        }
    }

    // As a member it is set before SetUp opens the handle, and restored only after TearDown has
    // closed it.
    DeviceVariable device{RECORDER_PATH};
    intptr_t handle = INVALID_HANDLE;
};

}  // namespace vireo::portlink::test
