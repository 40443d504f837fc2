// The unit's acquisition: the signals on its inputs, the trigger, and the capture memory that the
// PC reads a block from. Block captures run on the unit's own record clock, which advances by the
// records it takes, so a seed gives the same blocks every time; roll samples are taken at the
// moment of the read.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "CommandedSettings.h"
#include "FrontEnd.h"
#include "Protocol.h"
#include "Random.h"
#include "Signals.h"

namespace vireo::sim {

inline constexpr int EXTERNAL_INPUT = 2;
inline constexpr int INPUT_COUNT = 3;

class Digitizer {
public:
    Digitizer();

    void SetSignal(int input, const Signal& signal) { signals_[input] = signal; }
    void SetErrors(int channel, const UnitErrors& errors) { errors_[channel] = errors; }
    // Rms noise of the ADC in counts, on every sample.
    void SetUnitNoise(double counts) { unitNoise_ = counts; }
    void Reseed(uint64_t seed) { random_.Seed(StreamSeed(seed, RandomStream::Noise)); }

    // Looks for the commanded edge from now on; when it comes, the selected channel's record
    // starts there and true is returned.
    bool ArmTrigger(const CommandedSettings& settings);
    // Takes the selected channel's record from now on, without a trigger.
    void CaptureNow(const CommandedSettings& settings);

    // The next sample of a channel's record, in order, from the start of the latest capture.
    uint8_t NextBlockSample(int channel);
    // The selected channel's sample at `seconds` (the unit's monotonic time).
    uint8_t RollSample(const CommandedSettings& settings, double seconds);

    double RecordClock() const { return recordClock_; }
    int64_t TriggeredCaptures() const { return triggered_; }
    int64_t ForcedCaptures() const { return forced_; }

private:
    std::optional<double> TriggerTime(const CommandedSettings& settings) const;
    void Capture(const CommandedSettings& settings, double start);
    uint8_t Sample(const ChannelStage& stage, const Signal& signal, double t);

    std::array<Signal, INPUT_COUNT> signals_{};
    std::array<UnitErrors, CHANNEL_COUNT> errors_{};
    double unitNoise_ = 0.0;
    Random random_;
    double recordClock_ = 0.0;
    std::array<std::array<uint8_t, SAMPLES_PER_BLOCK>, CHANNEL_COUNT> blocks_{};
    std::array<size_t, CHANNEL_COUNT> readIndex_{};
    int64_t triggered_ = 0;
    int64_t forced_ = 0;
};

}  // namespace vireo::sim
