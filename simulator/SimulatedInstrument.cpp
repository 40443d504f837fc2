/*
 * Answers port byte reads and writes as a device would, with faults that can silence the unit or
 * garble its status. A request enters through the control function and goes to the register
 * decoder, whose strobe callbacks come back here and are passed on to the handshake loop or the
 * digitizer. The loop in turn asks for captures through two more callbacks, which are forwarded to
 * the digitizer. The public calls take the mutex once at the outside; the callbacks and private
 * helpers run under it and must not lock again, since the mutex is not recursive.
 */
#include "SimulatedInstrument.h"

#include <array>
#include <utility>

#include "piodriver.h"

namespace vireo::sim {

namespace {

constexpr uint8_t ABSENT_BUS = 0xFF;     // nothing on the port: the pull-ups read all ones
constexpr uint8_t UNPOWERED_BUS = 0x00;  // a unit without power clamps the lines low
constexpr uint8_t HUNG_BUS = 0xFF;       // a unit that stopped answering releases the lines
constexpr int BYTE_VALUES = 256;

// Assembles the offset byte by byte, so the caller's buffer needs no alignment: 78 03 00 00 (hex)
// gives 0x378. The casts come before the shifts because a promoted byte shifted by 24 could reach
// the sign bit of an int.
uint32_t LittleEndian32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

}  // namespace

SimulatedInstrument::SimulatedInstrument()
    : config_(DefaultConfig()), loop_(*this), decoder_(*this), opened_(std::chrono::steady_clock::now()) {
    Configure();
    digitizer_.Reseed(config_.seed);
    faultRandom_.Seed(StreamSeed(config_.seed, RandomStream::Faults));
}

int32_t SimulatedInstrument::IoControl(uint32_t code, const void* in, uint32_t inSize, void* out,
                                       uint32_t outSize, uint32_t* returned) {
    // Cleared first, so every failing path reports zero bytes.
    if (returned) *returned = 0;
    if (!in) return 0;
    const auto* request = static_cast<const uint8_t*>(in);
    if (code == IOCTL_PORT_WRITE_BYTE && inSize == sizeof(PortWriteRequest)) {
        std::lock_guard lock(mutex_);
        // The value is the byte right after the four-byte offset.
        return decoder_.Write(LittleEndian32(request), request[sizeof(uint32_t)]) ? 1 : 0;
    }
    if (code == IOCTL_PORT_READ_BYTE && inSize == sizeof(PortReadRequest) && out && outSize >= 1) {
        uint8_t value = 0;
        bool read = false;
        {
            std::lock_guard lock(mutex_);
            read = decoder_.Read(LittleEndian32(request), value);
        }
        if (!read) return 0;
        *static_cast<uint8_t*>(out) = value;
        if (returned) *returned = 1;
        return 1;
    }
    return 0;
}

void SimulatedInstrument::Apply(const OptionList& options) {
    std::lock_guard lock(mutex_);
    // Taken before the options change anything, since the power-on below depends on the transition
    // from silent to answering.
    bool wasAnswering = Answering();
    ApplyOptions(options, config_);
    Configure();
    // Without a new seed the random streams run on, so changing another option does not replay
    // earlier noise or faults.
    if (options.seed) {
        digitizer_.Reseed(config_.seed);
        faultRandom_.Seed(StreamSeed(config_.seed, RandomStream::Faults));
    }
    // Clearing comes before arming, so a list that carries both ends with the new hang in force.
    if (options.clearsHang) {
        hung_ = false;
        commandsBeforeHang_.reset();
    }
    if (options.hangAfter) {
        commandsBeforeHang_ = *options.hangAfter;
        // Zero hangs at once; the countdown in CommandStrobe runs only when a command arrives.
        if (*commandsBeforeHang_ == 0) {
            hung_ = true;
            commandsBeforeHang_.reset();
        }
    }
    // Plugged in, switched on or restarted after a hang: the unit starts from power-on.
    if (!wasAnswering && Answering()) loop_.PowerOn();
    if (options.touchesSignals && Answering()) loop_.RetryTrigger();
}

void SimulatedInstrument::Configure() {
    for (int input = 0; input < INPUT_COUNT; ++input)
        digitizer_.SetSignal(input, InputSignal(config_, input));
    for (int channel = 0; channel < CHANNEL_COUNT; ++channel)
        digitizer_.SetErrors(channel, config_.errors[channel]);
    digitizer_.SetUnitNoise(config_.unitNoise);
    loop_.SetSlowPasses(config_.faults.slowPasses);
}

// Replugging or restoring power does not end a hang: hung_ is a separate condition, cleared only
// by an option list with clearsHang.
bool SimulatedInstrument::Answering() const {
    return !config_.faults.absent && !config_.faults.unpowered && !hung_;
}

void SimulatedInstrument::CommandStrobe(uint8_t value) {
    if (!Answering()) return;
    ++commands_;
    loop_.Command(value);
    // The command that uses up the count is still carried out: with 3, the third reaches the loop
    // and the unit hangs after it. Commands sent while the unit is silent returned earlier and do
    // not count.
    if (commandsBeforeHang_ && --*commandsBeforeHang_ <= 0) {
        hung_ = true;
        commandsBeforeHang_.reset();
    }
}

uint8_t SimulatedInstrument::ReadStrobe(ReadLine line) {
    if (config_.faults.absent) return ABSENT_BUS;
    if (config_.faults.unpowered) return UNPOWERED_BUS;
    if (hung_) return HUNG_BUS;
    switch (line) {
        case ReadLine::Identification: ++identificationReads_; return IDENTIFICATION;
        case ReadLine::Status: ++statusReads_; return GarbledStatus(loop_.PresentedStatus());
        case ReadLine::SampleA:
        case ReadLine::SampleB:
            // In roll mode both read cycles deliver the selected channel as it is at this moment.
            if (loop_.Rolling()) {
                ++rollSamples_;
                // Kept so that the roll_time statistic gives the very instant the sample was
                // computed for.
                lastRollTime_ = SecondsSinceOpen();
                return digitizer_.RollSample(loop_.Settings(), lastRollTime_);
            }
            ++blockSamples_;
            return digitizer_.NextBlockSample(line == ReadLine::SampleA ? CHANNEL_A : CHANNEL_B);
    }
    return ABSENT_BUS;
}

uint8_t SimulatedInstrument::GarbledStatus(uint8_t status) {
    // A rate of zero returns before drawing, leaving the fault stream where it was; a rate of 1
    // garbles every status, as Uniform stays below 1.
    if (config_.faults.garbage <= 0.0 || faultRandom_.Uniform() >= config_.faults.garbage) return status;
    // Any byte but the true one.
    auto wrong = 1 + static_cast<int>(faultRandom_.Next() % (BYTE_VALUES - 1));
    // The shift is 1 to 255, so the sum modulo 256 cannot return to the true value: status 250
    // with shift 10 gives 4.
    return static_cast<uint8_t>((status + wrong) % BYTE_VALUES);
}

bool SimulatedInstrument::ArmTrigger(const CommandedSettings& settings) {
    return digitizer_.ArmTrigger(settings);
}

void SimulatedInstrument::CaptureNow(const CommandedSettings& settings) {
    digitizer_.CaptureNow(settings);
}

double SimulatedInstrument::SecondsSinceOpen() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - opened_).count();
}

Statistics SimulatedInstrument::CurrentStatistics() const {
    // The number of entries must match STATISTIC_COUNT: a missing one would leave a pair with an
    // empty name.
    return {{
        {"status_reads", static_cast<double>(statusReads_)},
        {"identification_reads", static_cast<double>(identificationReads_)},
        {"commands", static_cast<double>(commands_)},
        {"restarts", static_cast<double>(loop_.Restarts())},
        {"captures", static_cast<double>(digitizer_.TriggeredCaptures() + digitizer_.ForcedCaptures())},
        {"triggered_captures", static_cast<double>(digitizer_.TriggeredCaptures())},
        {"forced_captures", static_cast<double>(digitizer_.ForcedCaptures())},
        {"blocks_acknowledged", static_cast<double>(loop_.BlocksAcknowledged())},
        {"block_samples", static_cast<double>(blockSamples_)},
        {"roll_samples", static_cast<double>(rollSamples_)},
        {"roll_time", lastRollTime_},
        {"record_clock", digitizer_.RecordClock()},
        {"uptime", SecondsSinceOpen()},
    }};
}

std::optional<double> SimulatedInstrument::Statistic(std::string_view name) const {
    std::lock_guard lock(mutex_);
    for (const auto& [key, value] : CurrentStatistics()) {
        if (key == name) return value;
    }
    return std::nullopt;
}

UnitSnapshot SimulatedInstrument::Snapshot() const {
    std::lock_guard lock(mutex_);
    // Uses CurrentStatistics because Statistic would lock the mutex a second time.
    return UnitSnapshot{config_, hung_, CurrentStatistics()};
}

}  // namespace vireo::sim
