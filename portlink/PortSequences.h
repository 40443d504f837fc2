// The register sequences of every exchange with the adapter, one device request per step. They hold
// no state: the device and the buffers belong to the caller.
#pragma once

#include <cstdint>

#include "PortDevice.h"
#include "portlink.h"

namespace vireo::portlink {

inline constexpr int32_t SAMPLES_PER_BLOCK = PORTLINK_BLOCK_SAMPLES;
inline constexpr int32_t ROLL_LENGTH = 500;

// Puts the port into bidirectional byte mode; 1 when the device accepted the write, else 0.
int32_t CommandInit(PortDevice& device);
// Strobes the low byte of `value` into the adapter; always 1.
int32_t CommandSend(PortDevice& device, int32_t value);
// The adapter's status byte 0..255 (0 when the read failed).
int32_t CommandReceive(PortDevice& device);
// The identification byte; 85 while the adapter is present and powered (0 when the read failed).
int32_t CommandConnect(PortDevice& device);
// Reads entries 0..1104 of `buffer` from channel A; entries from 1105 on are never touched. Always 1.
int32_t DataLoadA(PortDevice& device, int32_t* buffer);
// The same for channel B.
int32_t DataLoadB(PortDevice& device, int32_t* buffer);
// Reads one channel A sample, moves entries 1..499 down by one and stores the sample in entry 499.
// Entries from 500 on are never touched. Always 1.
int32_t ScrollDataLoad(PortDevice& device, int32_t* buffer);

}  // namespace vireo::portlink
