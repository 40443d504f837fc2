// The one seam between the register sequences and whatever answers them: a device that carries out
// single register accesses. Every stand-in for the port I/O driver (/dev/port or a file, ppdev, a
// driver module) has this shape, so the sequences are written once and never ask which one it is.
// The sequences are instantiated for each device type, so a block load of 4420 requests costs no
// more than the requests themselves.
#pragma once

#include <concepts>
#include <cstdint>

namespace vireo::portlink {

// Write: one byte to the register at `offset` from the port base, exactly one driver request;
// false when the request failed, and the caller carries on regardless.
// Read: one byte from the register at `offset`, exactly one driver request; on failure `value` is
// 0, the byte the callers can never mistake for a status or the identification byte.
template <typename Device>
concept PortDevice = requires(Device& device, uint32_t offset, uint8_t value, uint8_t& reply) {
    { device.Write(offset, value) } -> std::same_as<bool>;
    { device.Read(offset, reply) } -> std::same_as<bool>;
};

// The device behind an invalid handle: every request fails, as it would on a handle the system
// does not know. The sequences still run, so failures look the same whatever their cause.
class AbsentDevice {
public:
    bool Write(uint32_t, uint8_t) { return false; }
    bool Read(uint32_t, uint8_t& value) {
        value = 0;
        return false;
    }
};

}  // namespace vireo::portlink
