// /dev/port, or any file standing in for it: the port's registers are the bytes at 0x378 + offset.
#pragma once

#include <memory>
#include <string>

#include "PortDevice.h"

namespace vireo::portlink {

class FileDevice {
public:
    // nullptr when the file cannot be opened for reading and writing; an existing file only.
    static std::unique_ptr<FileDevice> Open(const std::string& path);
    ~FileDevice();
    FileDevice(const FileDevice&) = delete;
    FileDevice& operator=(const FileDevice&) = delete;

    bool Write(uint32_t offset, uint8_t value);
    bool Read(uint32_t offset, uint8_t& value);

private:
    explicit FileDevice(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace vireo::portlink
