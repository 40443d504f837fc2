// The unit's analog front end and sample clock as the commanded settings set them: what a volt at
// an input becomes in ADC counts, when the samples of a record are taken, and what the trigger
// comparator looks at.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "CommandedSettings.h"

namespace vireo::sim {

inline constexpr int CENTRE_COUNT = 127;
inline constexpr int COUNTS_PER_DIVISION = 32;
inline constexpr int MAX_COUNT = 255;

// The trims' effect per step of the value sent. Each step moves a level by less than one count on
// the PC's display, so calibration, which stops on an exact level, can always reach its target.
inline constexpr double OFFSET_TRIM_COUNTS_PER_STEP = 0.5;  // raising the trim lowers the trace
inline constexpr double GAIN_TRIM_PER_STEP = 0.0008;        // raising the trim shrinks the trace
inline constexpr double POSITION_COUNTS_PER_STEP = 0.95;    // a higher value puts the trace lower

// The external trigger input has a fixed scale: the level counts 1 V per 32 counts about 127.
inline constexpr double EXTERNAL_COUNTS_PER_VOLT = 32.0;

// The zoomed stretch starts this many overview samples per delay count after the record start.
inline constexpr int DELAY_SAMPLES_PER_COUNT = 5;

// The unit's hidden errors of one channel, which the trims of statuses 16 to 19 correct.
struct UnitErrors {
    double offsetCounts = 0.0;  // input stage offset: a positive error lowers the trace
    double gainPercent = 0.0;   // 2: the input stage amplifies 2 % too much

    bool operator==(const UnitErrors&) const = default;
};

enum class Coupling { Dc, Ac, Gnd };

// One channel's analog path.
struct ChannelStage {
    double voltsPerDivision = 5.0;
    Coupling coupling = Coupling::Ac;
    double gain = 1.0;            // after the gain trim; 1 reads 32 counts per division
    double offsetCounts = 0.0;    // input stage offset after the trim, subtracted
    double positionCounts = 0.0;  // shift of the position stage, added

    // The ADC input in counts (not yet quantised) for `volts` at the input, of which `dc` is the
    // part that AC coupling removes. GND grounds the position stage's input, after the input stage
    // and its offset trim.
    double Counts(double volts, double dc) const;
    // What the trigger comparator sees of a signal whose DC part is already removed (the trigger
    // path is AC coupled); none on a grounded channel.
    std::optional<double> TriggerCounts(double acVolts) const;
};

// The input byte's gain code: bits 4..5 the attenuator, bits 0..1 the amplifier step.
double VoltsPerDivision(uint8_t inputByte);
Coupling CouplingOf(uint8_t inputByte);
ChannelStage DecodeChannel(const CommandedSettings& settings, int channel, const UnitErrors& errors);

struct SampleClock {
    double overviewInterval = 0.0;  // seconds between overview samples
    double zoomInterval = 0.0;      // seconds between samples of the zoomed stretch
    double zoomStart = 0.0;         // seconds from the record start to the zoomed stretch
};

// Samples per second of a clock code 4k + j: 100 MS/s / 10^k / 2^j.
double SampleRate(int clockCode);
SampleClock DecodeClock(const CommandedSettings& settings);

enum class TriggerSource { ChannelA, ChannelB, External };

struct TriggerSetup {
    TriggerSource source = TriggerSource::ChannelA;
    bool rising = true;
    bool video = false;           // TV-V or TV-H coupling: waits for sync pulses
    double level = CENTRE_COUNT;  // counts of the source channel
};

TriggerSetup DecodeTrigger(const CommandedSettings& settings);

// The first time in (from, from + span] at which `comparator` crosses `level` on the slope, found by
// scanning in `step`s and then bisecting: the returned time is the first on the far side of the
// level, so a sample taken there shows the edge.
std::optional<double> FindCrossing(const std::function<double(double)>& comparator, double from, double span,
                                   double step, double level, bool rising);

// What the ADC delivers for a continuous input: nearest count, clipped to 0..255.
uint8_t Quantize(double counts);

}  // namespace vireo::sim
