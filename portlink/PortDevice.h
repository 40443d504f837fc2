// The one seam between the register sequences and whatever answers them: a device that carries out
// single register accesses. Every stand-in for the port I/O driver (/dev/port or a file, ppdev, a
// driver module) implements it, so the sequences are written once and never ask which one it is.
#pragma once

#include <cstdint>

namespace vireo::portlink {

class PortDevice {
public:
    virtual ~PortDevice() = default;

    // Writes one byte to the register at `offset` from the port base: exactly one driver request.
    // False when the request failed; the caller carries on regardless.
    virtual bool Write(uint32_t offset, uint8_t value) = 0;

    // Reads one byte from the register at `offset`: exactly one driver request. On failure `value`
    // is 0, the byte the callers can never mistake for a status or the identification byte.
    virtual bool Read(uint32_t offset, uint8_t& value) = 0;
};

// The device behind an invalid handle: every request fails, as it would on a handle the system
// does not know. The sequences still run, so failures look the same whatever their cause.
class AbsentDevice final : public PortDevice {
public:
    bool Write(uint32_t, uint8_t) override { return false; }
    bool Read(uint32_t, uint8_t& value) override {
        value = 0;
        return false;
    }
};

}  // namespace vireo::portlink
