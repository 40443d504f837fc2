#include "PpdevDevice.h"

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "piodriver.h"

namespace vireo::portlink {

namespace {

constexpr uint8_t CONTROL_LINES = 0x0F;  // strobe, autofeed, init, select-in
constexpr uint8_t CONTROL_DATA_INPUT = 0x20;
constexpr uint8_t ECR_MODE_FIELD = 0xE0;
constexpr uint8_t ECR_MODE_BYTE = 0x20;

}  // namespace

int SystemIoctl(int fd, unsigned long request, void* argument) {
    return ::ioctl(fd, request, argument);
}

std::unique_ptr<PpdevDevice> PpdevDevice::Open(const std::string& path, IoctlFunction ioctl) {
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return nullptr;
    // Without the claim ppdev refuses every register access.
    if (ioctl(fd, PPCLAIM, nullptr) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<PpdevDevice>(new PpdevDevice(fd, ioctl));
}

PpdevDevice::~PpdevDevice() {
    ioctl_(fd_, PPRELEASE, nullptr);
    ::close(fd_);
}

bool PpdevDevice::Write(uint32_t offset, uint8_t value) {
    switch (offset) {
        case PIO_DATA_REG: {
            unsigned char data = value;
            return ioctl_(fd_, PPWDATA, &data) == 0;
        }
        case PIO_CONTROL_REG: return WriteControl(value);
        case PIO_ECR_REG: {
            if ((value & ECR_MODE_FIELD) != ECR_MODE_BYTE) return false;
            int mode = IEEE1284_MODE_BYTE;
            return ioctl_(fd_, PPSETMODE, &mode) == 0;
        }
        default: return false;
    }
}

bool PpdevDevice::WriteControl(uint8_t value) {
    // ppdev keeps the direction bit apart from the control lines. It changes only at the few
    // points of a sequence where the data lines change hands, so it is set only then.
    bool directionSet = true;
    int direction = (value & CONTROL_DATA_INPUT) ? 1 : 0;
    if (direction != direction_) {
        directionSet = ioctl_(fd_, PPDATADIR, &direction) == 0;
        direction_ = directionSet ? direction : DIRECTION_UNKNOWN;
    }
    unsigned char lines = value & CONTROL_LINES;
    bool linesSet = ioctl_(fd_, PPWCONTROL, &lines) == 0;
    return directionSet && linesSet;
}

bool PpdevDevice::Read(uint32_t offset, uint8_t& value) {
    unsigned char data = 0;
    bool read = offset == PIO_DATA_REG && ioctl_(fd_, PPRDATA, &data) == 0;
    value = read ? data : 0;
    return read;
}

}  // namespace vireo::portlink
