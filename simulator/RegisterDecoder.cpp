#include "RegisterDecoder.h"

#include "piodriver.h"

namespace vireo::sim {

namespace {

constexpr uint8_t CONTROL_STROBE = 0x01;
constexpr uint8_t CONTROL_AUTOFEED = 0x02;
constexpr uint8_t CONTROL_SELECT_IN = 0x08;
constexpr uint8_t CONTROL_DIRECTION_IN = 0x20;
// Nothing drives the data lines: the port's pull-ups read as all ones.
constexpr uint8_t FLOATING_BUS = 0xFF;

ReadLine LineOf(uint8_t control) {
    bool selectIn = (control & CONTROL_SELECT_IN) != 0;
    bool autofeed = (control & CONTROL_AUTOFEED) != 0;
    if (selectIn) return autofeed ? ReadLine::SampleA : ReadLine::SampleB;
    return autofeed ? ReadLine::Status : ReadLine::Identification;
}

}  // namespace

bool RegisterDecoder::Write(uint32_t offset, uint8_t value) {
    switch (offset) {
        case PIO_DATA_REG: dataOut_ = value; return true;
        case PIO_CONTROL_REG: WriteControl(value); return true;
        // Byte mode is the port's business; the unit answers in any mode.
        case PIO_ECR_REG: extendedControl_ = value; return true;
        default: return false;
    }
}

void RegisterDecoder::WriteControl(uint8_t value) {
    bool strobeRises = (control_ & CONTROL_STROBE) == 0 && (value & CONTROL_STROBE) != 0;
    bool input = (value & CONTROL_DIRECTION_IN) != 0;
    control_ = value;
    if ((value & CONTROL_STROBE) == 0 || !input) driving_ = false;
    if (!strobeRises) return;
    if (input) {
        driven_ = listener_.ReadStrobe(LineOf(value));
        driving_ = true;
    } else {
        listener_.CommandStrobe(dataOut_);
    }
}

bool RegisterDecoder::Read(uint32_t offset, uint8_t& value) const {
    switch (offset) {
        case PIO_DATA_REG:
            if (driving_) {
                value = driven_;
            } else {
                // With the lines as outputs the port reads back its own latch.
                value = (control_ & CONTROL_DIRECTION_IN) ? FLOATING_BUS : dataOut_;
            }
            return true;
        case PIO_CONTROL_REG: value = control_; return true;
        case PIO_ECR_REG: value = extendedControl_; return true;
        default: value = 0; return false;
    }
}

}  // namespace vireo::sim
