// The register sequences of every exchange with the adapter, one device request per step. They hold
// no state: the device and the buffers belong to the caller.
#pragma once

#include <cstdint>

#include "PortDevice.h"
#include "piodriver.h"
#include "portlink.h"

namespace vireo::portlink {

inline constexpr int32_t SAMPLES_PER_BLOCK = PORTLINK_BLOCK_SAMPLES;
inline constexpr int32_t ROLL_LENGTH = 500;

namespace registers {

inline constexpr uint32_t DATA_REG = PIO_DATA_REG;
inline constexpr uint32_t CONTROL_REG = PIO_CONTROL_REG;
inline constexpr uint32_t ECR_REG = PIO_ECR_REG;

// Control register bits of the PC parallel port. Interrupt enable (bit 4) stays 0 throughout.
inline constexpr uint8_t STROBE = 0x01;
inline constexpr uint8_t AUTOFEED = 0x02;
inline constexpr uint8_t INIT = 0x04;
inline constexpr uint8_t SELECT_IN = 0x08;
inline constexpr uint8_t DATA_INPUT = 0x20;  // the adapter drives the data lines

// ECR mode field 001 in bits 7..5: bidirectional byte mode.
inline constexpr uint8_t ECR_BYTE_MODE = 0x20;

inline constexpr uint8_t COMMAND_IDLE = AUTOFEED | INIT;
inline constexpr uint8_t COMMAND_STROBE = COMMAND_IDLE | STROBE;
inline constexpr uint8_t COMMAND_RELEASE = DATA_INPUT | AUTOFEED | INIT;
inline constexpr uint8_t REST = DATA_INPUT | INIT;

// The adapter tells the reads apart by select-in and autofeed alone.
struct ReadLines {
    uint8_t idle;
    uint8_t strobe;
};
inline constexpr ReadLines IDENTIFICATION{DATA_INPUT, DATA_INPUT | STROBE};
inline constexpr ReadLines STATUS{DATA_INPUT | AUTOFEED, DATA_INPUT | AUTOFEED | STROBE};
inline constexpr ReadLines SAMPLE_A{DATA_INPUT | SELECT_IN | AUTOFEED,
                                    DATA_INPUT | SELECT_IN | AUTOFEED | STROBE};
inline constexpr ReadLines SAMPLE_B{DATA_INPUT | SELECT_IN, DATA_INPUT | SELECT_IN | STROBE};

// The adapter has no handshake back to the PC: repeated writes of the same value are what give it
// time to latch the data lines and to present its byte.
inline constexpr int COMMAND_DATA_WRITES = 3;
inline constexpr int COMMAND_HOLD_WRITES = 2;
inline constexpr int STATUS_SETUP_WRITES = 2;
inline constexpr int STATUS_STROBE_WRITES = 2;
inline constexpr int STATUS_RECOVER_WRITES = 2;
inline constexpr int IDENTIFICATION_SETUP_WRITES = 6;

template <PortDevice Device>
void WriteRepeated(Device& device, uint32_t offset, uint8_t value, int times) {
    for (int i = 0; i < times; ++i) device.Write(offset, value);
}

// A failed read leaves 0, which Read guarantees; the byte is never sign-extended.
template <PortDevice Device>
int32_t ReadData(Device& device) {
    uint8_t value = 0;
    device.Read(DATA_REG, value);
    return value;
}

// Inlined into the block loop: the call and its register saves would cost a fifth of the driver
// requests of a sample on a fast device.
template <PortDevice Device>
[[gnu::always_inline]] inline int32_t ReadSample(Device& device, ReadLines lines) {
    device.Write(CONTROL_REG, lines.idle);
    device.Write(CONTROL_REG, lines.strobe);
    int32_t sample = ReadData(device);
    device.Write(CONTROL_REG, lines.idle);
    return sample;
}

template <PortDevice Device>
int32_t DataLoad(Device& device, int32_t* buffer, ReadLines lines) {
    for (int32_t i = 0; i < SAMPLES_PER_BLOCK; ++i) buffer[i] = ReadSample(device, lines);
    return 1;
}

}  // namespace registers

// Puts the port into bidirectional byte mode; 1 when the device accepted the write, else 0.
template <PortDevice Device>
int32_t CommandInit(Device& device) {
    return device.Write(registers::ECR_REG, registers::ECR_BYTE_MODE) ? 1 : 0;
}

// Strobes the low byte of `value` into the adapter; always 1.
template <PortDevice Device>
int32_t CommandSend(Device& device, int32_t value) {
    using namespace registers;
    const uint8_t command = static_cast<uint8_t>(value & 0xFF);
    device.Write(CONTROL_REG, COMMAND_IDLE);
    WriteRepeated(device, DATA_REG, command, COMMAND_DATA_WRITES);
    device.Write(CONTROL_REG, COMMAND_IDLE);
    device.Write(CONTROL_REG, COMMAND_STROBE);
    WriteRepeated(device, CONTROL_REG, COMMAND_IDLE, COMMAND_HOLD_WRITES);
    device.Write(CONTROL_REG, COMMAND_RELEASE);
    device.Write(CONTROL_REG, REST);
    return 1;
}

// The adapter's status byte 0..255 (0 when the read failed).
template <PortDevice Device>
int32_t CommandReceive(Device& device) {
    using namespace registers;
    WriteRepeated(device, CONTROL_REG, STATUS.idle, STATUS_SETUP_WRITES);
    WriteRepeated(device, CONTROL_REG, STATUS.strobe, STATUS_STROBE_WRITES);
    int32_t status = ReadData(device);
    WriteRepeated(device, CONTROL_REG, STATUS.idle, STATUS_RECOVER_WRITES);
    device.Write(CONTROL_REG, REST);
    return status;
}

// The identification byte; 85 while the adapter is present and powered (0 when the read failed).
template <PortDevice Device>
int32_t CommandConnect(Device& device) {
    using namespace registers;
    WriteRepeated(device, CONTROL_REG, IDENTIFICATION.idle, IDENTIFICATION_SETUP_WRITES);
    device.Write(CONTROL_REG, IDENTIFICATION.strobe);
    int32_t identification = ReadData(device);
    device.Write(CONTROL_REG, IDENTIFICATION.idle);
    return identification;
}

// Reads entries 0..1104 of `buffer` from channel A; entries from 1105 on are never touched. Always 1.
template <PortDevice Device>
int32_t DataLoadA(Device& device, int32_t* buffer) {
    return registers::DataLoad(device, buffer, registers::SAMPLE_A);
}

// The same for channel B.
template <PortDevice Device>
int32_t DataLoadB(Device& device, int32_t* buffer) {
    return registers::DataLoad(device, buffer, registers::SAMPLE_B);
}

// Reads one sample, moves entries 1..499 down by one and stores the sample in entry 499. Entries
// from 500 on are never touched. Always 1.
template <PortDevice Device>
int32_t ScrollDataLoad(Device& device, int32_t* buffer) {
    // Whichever roll buffer the caller passes, the adapter delivers on the channel A lines in roll
    // mode; the handshake has already chosen the channel.
    int32_t sample = registers::ReadSample(device, registers::SAMPLE_A);
    for (int32_t i = 1; i < ROLL_LENGTH; ++i) buffer[i - 1] = buffer[i];
    buffer[ROLL_LENGTH - 1] = sample;
    return 1;
}

}  // namespace vireo::portlink
