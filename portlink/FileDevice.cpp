#include "FileDevice.h"

#include <fcntl.h>
#include <unistd.h>

#include "piodriver.h"

namespace vireo::portlink {

namespace {

off_t RegisterPosition(uint32_t offset) {
    return static_cast<off_t>(PIO_PORT_BASE) + offset;
}

}  // namespace

std::unique_ptr<FileDevice> FileDevice::Open(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::unique_ptr<FileDevice>(new FileDevice(fd));
}

FileDevice::~FileDevice() {
    ::close(fd_);
}

// One system call per request and no retry: a short or failed transfer is simply a failed request.
bool FileDevice::Write(uint32_t offset, uint8_t value) {
    return ::pwrite(fd_, &value, 1, RegisterPosition(offset)) == 1;
}

bool FileDevice::Read(uint32_t offset, uint8_t& value) {
    uint8_t byte = 0;
    bool read = ::pread(fd_, &byte, 1, RegisterPosition(offset)) == 1;
    value = read ? byte : 0;
    return read;
}

}  // namespace vireo::portlink
