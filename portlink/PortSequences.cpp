#include "PortSequences.h"

#include "piodriver.h"

namespace vireo::portlink {

namespace {

constexpr uint32_t DATA_REG = PIO_DATA_REG;
constexpr uint32_t CONTROL_REG = PIO_CONTROL_REG;
constexpr uint32_t ECR_REG = PIO_ECR_REG;

// Control register bits of the PC parallel port. Interrupt enable (bit 4) stays 0 throughout.
constexpr uint8_t STROBE = 0x01;
constexpr uint8_t AUTOFEED = 0x02;
constexpr uint8_t INIT = 0x04;
constexpr uint8_t SELECT_IN = 0x08;
constexpr uint8_t DATA_INPUT = 0x20;  // the adapter drives the data lines

// ECR mode field 001 in bits 7..5: bidirectional byte mode.
constexpr uint8_t ECR_BYTE_MODE = 0x20;

constexpr uint8_t COMMAND_IDLE = AUTOFEED | INIT;
constexpr uint8_t COMMAND_STROBE = COMMAND_IDLE | STROBE;
constexpr uint8_t COMMAND_RELEASE = DATA_INPUT | AUTOFEED | INIT;
constexpr uint8_t REST = DATA_INPUT | INIT;

// The adapter tells the reads apart by select-in and autofeed alone.
struct ReadLines {
    uint8_t idle;
    uint8_t strobe;
};
constexpr ReadLines IDENTIFICATION{DATA_INPUT, DATA_INPUT | STROBE};
constexpr ReadLines STATUS{DATA_INPUT | AUTOFEED, DATA_INPUT | AUTOFEED | STROBE};
constexpr ReadLines SAMPLE_A{DATA_INPUT | SELECT_IN | AUTOFEED, DATA_INPUT | SELECT_IN | AUTOFEED | STROBE};
constexpr ReadLines SAMPLE_B{DATA_INPUT | SELECT_IN, DATA_INPUT | SELECT_IN | STROBE};

// The adapter has no handshake back to the PC: repeated writes of the same value are what give it
// time to latch the data lines and to present its byte.
constexpr int COMMAND_DATA_WRITES = 3;
constexpr int COMMAND_HOLD_WRITES = 2;
constexpr int STATUS_SETUP_WRITES = 2;
constexpr int STATUS_STROBE_WRITES = 2;
constexpr int STATUS_RECOVER_WRITES = 2;
constexpr int IDENTIFICATION_SETUP_WRITES = 6;

void WriteRepeated(PortDevice& device, uint32_t offset, uint8_t value, int times) {
    for (int i = 0; i < times; ++i) device.Write(offset, value);
}

// A failed read leaves 0, which Read guarantees; the byte is never sign-extended.
int32_t ReadData(PortDevice& device) {
    uint8_t value = 0;
    device.Read(DATA_REG, value);
    return value;
}

int32_t ReadSample(PortDevice& device, const ReadLines& lines) {
    device.Write(CONTROL_REG, lines.idle);
    device.Write(CONTROL_REG, lines.strobe);
    int32_t sample = ReadData(device);
    device.Write(CONTROL_REG, lines.idle);
    return sample;
}

int32_t DataLoad(PortDevice& device, int32_t* buffer, const ReadLines& lines) {
    for (int32_t i = 0; i < SAMPLES_PER_BLOCK; ++i) buffer[i] = ReadSample(device, lines);
    return 1;
}

}  // namespace

int32_t CommandInit(PortDevice& device) {
    return device.Write(ECR_REG, ECR_BYTE_MODE) ? 1 : 0;
}

int32_t CommandSend(PortDevice& device, int32_t value) {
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

int32_t CommandReceive(PortDevice& device) {
    WriteRepeated(device, CONTROL_REG, STATUS.idle, STATUS_SETUP_WRITES);
    WriteRepeated(device, CONTROL_REG, STATUS.strobe, STATUS_STROBE_WRITES);
    int32_t status = ReadData(device);
    WriteRepeated(device, CONTROL_REG, STATUS.idle, STATUS_RECOVER_WRITES);
    device.Write(CONTROL_REG, REST);
    return status;
}

int32_t CommandConnect(PortDevice& device) {
    WriteRepeated(device, CONTROL_REG, IDENTIFICATION.idle, IDENTIFICATION_SETUP_WRITES);
    device.Write(CONTROL_REG, IDENTIFICATION.strobe);
    int32_t identification = ReadData(device);
    device.Write(CONTROL_REG, IDENTIFICATION.idle);
    return identification;
}

int32_t DataLoadA(PortDevice& device, int32_t* buffer) {
    return DataLoad(device, buffer, SAMPLE_A);
}

int32_t DataLoadB(PortDevice& device, int32_t* buffer) {
    return DataLoad(device, buffer, SAMPLE_B);
}

int32_t ScrollDataLoad(PortDevice& device, int32_t* buffer) {
    // Whichever roll buffer the caller passes, the adapter delivers on the channel A lines in roll
    // mode; the handshake has already chosen the channel.
    int32_t sample = ReadSample(device, SAMPLE_A);
    for (int32_t i = 1; i < ROLL_LENGTH; ++i) buffer[i - 1] = buffer[i];
    buffer[ROLL_LENGTH - 1] = sample;
    return 1;
}

}  // namespace vireo::portlink
