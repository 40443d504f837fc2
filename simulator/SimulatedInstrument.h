// The simulated adapter behind the driver-module interface: the port decoder, the handshake loop
// and the acquisition, joined, with the faults a real unit can show. Every call locks the unit, so
// the control function may come from another thread than the port requests.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include "Digitizer.h"
#include "HandshakeLoop.h"
#include "Options.h"
#include "Random.h"
#include "RegisterDecoder.h"

namespace vireo::sim {

inline constexpr size_t STATISTIC_COUNT = 13;
using Statistics = std::array<std::pair<std::string_view, double>, STATISTIC_COUNT>;

// The unit as one moment shows it: its configuration, whether it stopped answering, its statistics.
struct UnitSnapshot {
    UnitConfig config;
    bool hung = false;
    Statistics statistics{};
};

class SimulatedInstrument final : private PortListener, private CaptureUnit {
public:
    SimulatedInstrument();

    // One driver request (the driver-module interface's pio_device_io_control); nonzero on success.
    int32_t IoControl(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                      uint32_t* returned);

    // Applies options or a control command.
    void Apply(const OptionList& options);

    // A counter or clock by name (see the README); none for an unknown name.
    std::optional<double> Statistic(std::string_view name) const;
    UnitSnapshot Snapshot() const;

private:
    void CommandStrobe(uint8_t value) override;
    uint8_t ReadStrobe(ReadLine line) override;
    bool ArmTrigger(const CommandedSettings& settings) override;
    void CaptureNow(const CommandedSettings& settings) override;

    bool Answering() const;
    uint8_t GarbledStatus(uint8_t status);
    double SecondsSinceOpen() const;
    Statistics CurrentStatistics() const;  // with the lock held
    void Configure();

    mutable std::mutex mutex_;
    UnitConfig config_;
    Digitizer digitizer_;
    HandshakeLoop loop_;
    RegisterDecoder decoder_;
    Random faultRandom_;
    bool hung_ = false;
    std::optional<int> commandsBeforeHang_;
    std::chrono::steady_clock::time_point opened_;

    int64_t statusReads_ = 0;
    int64_t identificationReads_ = 0;
    int64_t commands_ = 0;
    int64_t blockSamples_ = 0;
    int64_t rollSamples_ = 0;
    double lastRollTime_ = 0.0;
};

}  // namespace vireo::sim
