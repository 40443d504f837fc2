// The ppdev mapping against a fake of the kernel interface: no parallel port is needed.
#include <gtest/gtest.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <set>
#include <vector>

#include "PortSequences.h"
#include "PpdevDevice.h"
#include "piodriver.h"

namespace vireo::portlink::test {

namespace {

// Both members take part in the comparison, so whole logs can be checked with one EXPECT_EQ on
// vectors, order and length included.
struct Call {
    unsigned long request;
    int argument;  // the byte or int passed or returned; -1 for none
    bool operator==(const Call&) const = default;
};

// Prints the request in hex, then returns the stream to decimal so the argument and later output
// read normally.
std::ostream& operator<<(std::ostream& out, const Call& c) {
    return out << "ioctl(0x" << std::hex << c.request << std::dec << ", " << c.argument << ")";
}

// The kernel as far as these tests need it: every call is logged; PPRDATA answers `dataLines`;
// requests in `failing` fail.
struct FakeKernel {
    std::vector<Call> calls;
    std::set<unsigned long> failing;
    unsigned char dataLines = 0;
};
FakeKernel kernel;

// Decodes the argument by request, because ppdev passes a byte for some and an int for others.
// Requests without a case, such as PPCLAIM, are logged with -1.
int FakeIoctl(int, unsigned long request, void* argument) {
    int value = -1;
    switch (request) {
        case PPWDATA:
        case PPWCONTROL: value = *static_cast<unsigned char*>(argument); break;
        case PPDATADIR:
        case PPSETMODE: value = *static_cast<int*>(argument); break;
        case PPRDATA:
            *static_cast<unsigned char*>(argument) = kernel.dataLines;
            value = kernel.dataLines;
            break;
        default: break;
    }
    // Logged before the outcome is decided, so a failing request still shows up in `calls`.
    kernel.calls.push_back({request, value});
    return kernel.failing.count(request) ? -1 : 0;
}

class PpdevDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fake is one global shared by the tests of this process, so log, failures and data
        // lines start afresh for each.
        kernel = FakeKernel{};
        // Any file opens; the fake stands in for every request the real port would get.
        char name[] = "/tmp/portlink-ppdev-XXXXXX";
        // mkstemp creates the file and replaces the X's in `name`. Its descriptor is not needed,
        // as the device opens the file by path.
        int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        ::close(fd);
        path_ = name;
    }
    void TearDown() override { std::remove(path_.c_str()); }

    // Checks that opening makes the claim and no other request, then empties the log so that a
    // test compares only what it causes itself.
    std::unique_ptr<PpdevDevice> OpenClaimed() {
        auto device = PpdevDevice::Open(path_, FakeIoctl);
        EXPECT_NE(device, nullptr);
        EXPECT_EQ(kernel.calls, (std::vector<Call>{{PPCLAIM, -1}}));
        kernel.calls.clear();
        return device;
    }

    std::string path_;
};

}  // namespace

TEST_F(PpdevDeviceTest, ClaimsOnOpenAndReleasesOnClose) {
    // The returned pointer is the only owner, so reset() destroys the device, and the release is
    // the first call after the cleared log.
    OpenClaimed().reset();
    EXPECT_EQ(kernel.calls, (std::vector<Call>{{PPRELEASE, -1}}));

    kernel = FakeKernel{};
    kernel.failing = {PPCLAIM};
    EXPECT_EQ(PpdevDevice::Open(path_, FakeIoctl), nullptr) << "an unclaimed port is no device";
    EXPECT_EQ(PpdevDevice::Open("/nonexistent/parport0", FakeIoctl), nullptr);
}

TEST_F(PpdevDeviceTest, CommandWriteSetsTheDirectionOnlyWhereTheDataLinesChangeHands) {
    auto device = OpenClaimed();
    CommandSend(*device, 0x15A);
    // Control bit 0x20 travels as PPDATADIR and the low four bits as PPWCONTROL: 0x26 becomes
    // direction 1 and 0x06. The closing 0x24 needs no direction request, because the lines are
    // already inputs.
    const std::vector<Call> expected = {
        {PPDATADIR, 0},     {PPWCONTROL, 0x06},                   // 0x06: PC drives the data lines
        {PPWDATA, 0x5A},    {PPWDATA, 0x5A},    {PPWDATA, 0x5A},  // the low byte, three times
        {PPWCONTROL, 0x06}, {PPWCONTROL, 0x07}, {PPWCONTROL, 0x06},
        {PPWCONTROL, 0x06}, {PPDATADIR, 1},     {PPWCONTROL, 0x06},  // 0x26: lines released
        {PPWCONTROL, 0x04},                                          // 0x24: rest
    };
    EXPECT_EQ(kernel.calls, expected);
}

TEST_F(PpdevDeviceTest, StatusAndSampleReadsUsePprdataAndKeepTheInputDirection) {
    auto device = OpenClaimed();
    kernel.dataLines = 0xE7;
    EXPECT_EQ(CommandReceive(*device), 0xE7);
    const std::vector<Call> status = {
        {PPDATADIR, 1},  {PPWCONTROL, 0x02}, {PPWCONTROL, 0x02}, {PPWCONTROL, 0x03}, {PPWCONTROL, 0x03},
        {PPRDATA, 0xE7}, {PPWCONTROL, 0x02}, {PPWCONTROL, 0x02}, {PPWCONTROL, 0x04},
    };
    EXPECT_EQ(kernel.calls, status);

    // Only the log is cleared. The device still remembers the input direction from the status
    // read, so the sample starts without PPDATADIR.
    kernel.calls.clear();
    int32_t roll[ROLL_LENGTH] = {};
    ScrollDataLoad(*device, roll);
    const std::vector<Call> sample = {
        {PPWCONTROL, 0x0A}, {PPWCONTROL, 0x0B}, {PPRDATA, 0xE7}, {PPWCONTROL, 0x0A}};
    EXPECT_EQ(kernel.calls, sample);
    // The newest sample lands in the last element of the roll.
    EXPECT_EQ(roll[ROLL_LENGTH - 1], 0xE7);
}

TEST_F(PpdevDeviceTest, TheEcrByteModeWriteSetsByteMode) {
    auto device = OpenClaimed();
    EXPECT_EQ(CommandInit(*device), 1);
    EXPECT_EQ(kernel.calls, (std::vector<Call>{{PPSETMODE, IEEE1284_MODE_BYTE}}));

    kernel.calls.clear();
    kernel.failing = {PPSETMODE};
    EXPECT_EQ(CommandInit(*device), 0);
}

TEST_F(PpdevDeviceTest, RequestsPpdevCannotCarryFailWithoutReachingTheKernel) {
    auto device = OpenClaimed();
    // Starts nonzero so that the later check for 0 proves a refused Read overwrites it.
    uint8_t value = 0xAA;
    EXPECT_FALSE(device->Write(PIO_ECR_REG, 0x60)) << "ECP mode is not byte mode";
    EXPECT_FALSE(device->Write(1, 0x00)) << "the status register is read-only";
    EXPECT_FALSE(device->Read(PIO_CONTROL_REG, value));
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(kernel.calls.empty());
}

TEST_F(PpdevDeviceTest, AFailedDirectionChangeIsTriedAgainAtTheNextControlWrite) {
    auto device = OpenClaimed();
    kernel.failing = {PPDATADIR};
    // The control bits still go out after the failed direction request, but the write reports
    // failure. The direction is not remembered as set, hence the second PPDATADIR for the same
    // 0x24.
    EXPECT_FALSE(device->Write(PIO_CONTROL_REG, 0x24));
    kernel.failing.clear();
    EXPECT_TRUE(device->Write(PIO_CONTROL_REG, 0x24));
    const std::vector<Call> expected = {
        {PPDATADIR, 1}, {PPWCONTROL, 0x04}, {PPDATADIR, 1}, {PPWCONTROL, 0x04}};
    EXPECT_EQ(kernel.calls, expected);

    kernel.calls.clear();
    // The fake stores 0x55 in the caller's byte even when it returns -1, so a result of 0 shows
    // that the byte was dropped.
    kernel.failing = {PPRDATA};
    kernel.dataLines = 0x55;
    EXPECT_EQ(CommandConnect(*device), 0) << "a failed read is 0, never the lines' stale value";
}

}  // namespace vireo::portlink::test
