// The unit's port interface: it watches the PC's writes to the data and control registers, latches
// a command byte on the strobe edge while the PC drives the data lines, and on the strobe edge of a
// read cycle puts the byte that the cycle's select-in and autofeed lines ask for on the data lines.
#pragma once

#include <cstdint>

namespace vireo::sim {

// What a read cycle asks for, by its (select-in, autofeed) lines.
enum class ReadLine { Identification, Status, SampleB, SampleA };

class PortListener {
public:
    virtual ~PortListener() = default;
    // The PC strobed `value` onto the data lines.
    virtual void CommandStrobe(uint8_t value) = 0;
    // A read cycle began: the byte the unit drives until the strobe ends.
    virtual uint8_t ReadStrobe(ReadLine line) = 0;
};

class RegisterDecoder {
public:
    explicit RegisterDecoder(PortListener& listener) : listener_(listener) {}

    // False for a register the port does not have.
    bool Write(uint32_t offset, uint8_t value);
    bool Read(uint32_t offset, uint8_t& value) const;

private:
    void WriteControl(uint8_t value);

    PortListener& listener_;
    uint8_t dataOut_ = 0;  // the PC's data latch
    uint8_t control_ = 0;
    uint8_t extendedControl_ = 0;
    uint8_t driven_ = 0;  // what the unit drives during a read strobe
    bool driving_ = false;
};

}  // namespace vireo::sim
