// The kernel's parallel port driver (/dev/parportN): no root needed, only access to the device.
// Each register access becomes the ppdev request that has the same effect on the port.
#pragma once

#include <memory>
#include <string>

#include "PortDevice.h"

namespace vireo::portlink {

// The kernel's ioctl, injectable so the mapping can be checked without a parallel port.
using IoctlFunction = int (*)(int fd, unsigned long request, void* argument);
int SystemIoctl(int fd, unsigned long request, void* argument);

class PpdevDevice {
public:
    // Opens the port and claims it for this process; nullptr when either fails.
    static std::unique_ptr<PpdevDevice> Open(const std::string& path, IoctlFunction ioctl = SystemIoctl);
    // Releases the port and closes it.
    ~PpdevDevice();
    PpdevDevice(const PpdevDevice&) = delete;
    PpdevDevice& operator=(const PpdevDevice&) = delete;

    // Data register: PPWDATA. Control register: PPWCONTROL with bits 0-3, preceded by PPDATADIR
    // when bit 5 (direction) differs from the last one set. ECR: PPSETMODE byte mode for the mode
    // field 001. Other registers and ECR modes fail.
    bool Write(uint32_t offset, uint8_t value);
    // Data register: PPRDATA. Other registers fail.
    bool Read(uint32_t offset, uint8_t& value);

private:
    PpdevDevice(int fd, IoctlFunction ioctl) : fd_(fd), ioctl_(ioctl) {}
    bool WriteControl(uint8_t value);

    static constexpr int DIRECTION_UNKNOWN = -1;

    int fd_;
    IoctlFunction ioctl_;
    int direction_ = DIRECTION_UNKNOWN;  // the PPDATADIR argument last accepted: 0 out, 1 in
};

}  // namespace vireo::portlink
