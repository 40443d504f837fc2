/*
 * Turns the commanded settings into the quantities a capture works with: a channel's scale in ADC
 * counts, the sample times, and the trigger's source, slope and level. The functions keep no
 * state, so a result is valid only for the settings it was decoded from. A ChannelStage from
 * DecodeChannel maps volts to counts, and Quantize makes a sample byte of them. For the trigger,
 * TriggerCounts supplies the unrounded values in which FindCrossing looks for the edge.
 */
#include "FrontEnd.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vireo::sim {

namespace {

constexpr uint8_t GAIN_AMPLIFIER_BITS = 0x03;
constexpr int GAIN_ATTENUATOR_SHIFT = 4;
constexpr uint8_t GAIN_ATTENUATOR_BITS = 0x03;
// Volts per division of the most sensitive amplifier step under each attenuator setting; bit 4
// alone is never commanded and acts as the first 10:1 step.
constexpr std::array<double, 4> ATTENUATOR_VOLTS = {0.005, 0.05, 0.05, 0.5};
constexpr std::array<double, 4> AMPLIFIER_STEPS = {1.0, 2.0, 4.0, 10.0};

constexpr uint8_t COUPLING_GND_BIT = 0x04;
constexpr uint8_t COUPLING_AC_BIT = 0x08;

constexpr uint8_t SOURCE_EXTERNAL_BIT = 0x40;
constexpr uint8_t SOURCE_CHANNEL_B_BIT = 0x80;
// Tested in channel B's input byte, while the two source bits above are tested in channel A's.
constexpr uint8_t VIDEO_COUPLING_BITS = 0xC0;
constexpr double PERCENT = 100.0;
constexpr double MAX_SEARCH_STEPS = 1e6;

constexpr double FASTEST_SAMPLE_RATE = 100e6;
constexpr int CLOCK_CODES_PER_DECADE = 4;

constexpr int BISECTION_STEPS = 80;

}  // namespace

// The result is neither rounded nor limited; Quantize does both. A grounded input shows the
// position alone, without gain or offset. At gain 1 and 0.5 V per division, an input of 1 V lies
// two divisions above the 0 V line.
double ChannelStage::Counts(double volts, double dc) const {
    if (coupling == Coupling::Gnd) return CENTRE_COUNT + positionCounts;
    double input = coupling == Coupling::Ac ? volts - dc : volts;
    return CENTRE_COUNT + positionCounts + gain * COUNTS_PER_DIVISION * input / voltsPerDivision -
           offsetCounts;
}

// Expects volts with the DC part already taken off, whatever the coupling, so a signal's DC does
// not move it against the trigger level. Whether there is a value depends on the coupling alone,
// so one test holds for all later calls on the same stage.
std::optional<double> ChannelStage::TriggerCounts(double acVolts) const {
    if (coupling == Coupling::Gnd) return std::nullopt;
    return CENTRE_COUNT + positionCounts + gain * COUNTS_PER_DIVISION * acVolts / voltsPerDivision -
           offsetCounts;
}

// Input byte 0x32 has attenuator setting 3 and amplifier step 2, so 0.5 V times 4 gives 2 V per
// division.
double VoltsPerDivision(uint8_t inputByte) {
    size_t attenuator = (inputByte >> GAIN_ATTENUATOR_SHIFT) & GAIN_ATTENUATOR_BITS;
    size_t amplifier = inputByte & GAIN_AMPLIFIER_BITS;
    return ATTENUATOR_VOLTS[attenuator] * AMPLIFIER_STEPS[amplifier];
}

// With both bits set the ground switch wins.
Coupling CouplingOf(uint8_t inputByte) {
    if (inputByte & COUPLING_GND_BIT) return Coupling::Gnd;
    if (inputByte & COUPLING_AC_BIT) return Coupling::Ac;
    return Coupling::Dc;
}

ChannelStage DecodeChannel(const CommandedSettings& s, int channel, const UnitErrors& errors) {
    ChannelStage stage;
    uint8_t input = s.inputByte[channel];
    stage.voltsPerDivision = VoltsPerDivision(input);
    stage.coupling = CouplingOf(input);
    // The trim multiplies the unit's own error: with the trim at its centre, an error of 2 percent
    // gives a gain of 1.02.
    stage.gain = (1.0 + errors.gainPercent / PERCENT) *
                 (1.0 - (s.calGain[channel] - TRIM_CENTRE) * GAIN_TRIM_PER_STEP);
    // The error and the trim add up here, and ChannelStage subtracts the sum from the counts.
    stage.offsetCounts =
        errors.offsetCounts + (s.calOffset[channel] - TRIM_CENTRE) * OFFSET_TRIM_COUNTS_PER_STEP;
    stage.positionCounts = -(s.positionValue[channel] - TRIM_CENTRE) * POSITION_COUNTS_PER_STEP;
    return stage;
}

// Code 6 is one decade and two halvings: 100 MHz / 10 / 4 = 2.5 MHz. The steps are uneven, as code
// 3 gives 12.5 MHz and code 4 gives 10 MHz.
double SampleRate(int clockCode) {
    int decades = clockCode / CLOCK_CODES_PER_DECADE;
    int halvings = clockCode % CLOCK_CODES_PER_DECADE;
    return FASTEST_SAMPLE_RATE / std::pow(10.0, decades) / std::pow(2.0, halvings);
}

SampleClock DecodeClock(const CommandedSettings& s) {
    double tick = 1.0 / SampleRate(s.clockCode);
    SampleClock clock;
    clock.overviewInterval = s.decimation * tick;
    clock.zoomInterval = s.zoomStep * tick;
    // In seconds from the start of the record. The delay counts in overview samples, so the
    // overview interval must be set first.
    clock.zoomStart = DELAY_SAMPLES_PER_COUNT * s.delayCount * clock.overviewInterval;
    return clock;
}

TriggerSetup DecodeTrigger(const CommandedSettings& s) {
    TriggerSetup trigger;
    uint8_t source = s.inputByte[CHANNEL_A];
    // Channel B wins when both source bits are set.
    if (source & SOURCE_CHANNEL_B_BIT) {
        trigger.source = TriggerSource::ChannelB;
    } else if (source & SOURCE_EXTERNAL_BIT) {
        trigger.source = TriggerSource::External;
    }
    trigger.rising = s.risingSlope;
    trigger.video = (s.inputByte[CHANNEL_B] & VIDEO_COUPLING_BITS) != 0;
    trigger.level = s.triggerLevel;
    return trigger;
}

// Finds the first step on which the signal goes from short of the level to at or past it, then
// narrows that step down by halving. A signal already past the level at `from` must first go back
// before an edge counts.
std::optional<double> FindCrossing(const std::function<double(double)>& comparator, double from, double span,
                                   double step, double level, bool rising) {
    // Written as negated comparisons so that NaN is refused along with zero and negative values.
    if (!(step > 0.0) || !(span > 0.0)) return std::nullopt;
    auto beyond = [&](double value) { return rising ? value >= level : value <= level; };
    // A search of more steps than the two periods ever need has no edge to find.
    const double stepCount = std::ceil(span / step);
    // Also refuses NaN and infinity, which must not reach the conversion to an integer below.
    if (!(stepCount <= MAX_SEARCH_STEPS)) return std::nullopt;
    bool wasBeyond = beyond(comparator(from));
    auto steps = static_cast<int64_t>(stepCount);
    for (int64_t k = 1; k <= steps; ++k) {
        // Computed from `k`, not summed up, so that rounding errors do not pile up over a long
        // search.
        double t = from + static_cast<double>(k) * step;
        bool isBeyond = beyond(comparator(t));
        if (isBeyond && !wasBeyond) {
            double before = from + static_cast<double>(k - 1) * step;
            double after = t;
            for (int i = 0; i < BISECTION_STEPS && after - before > 0.0; ++i) {
                double middle = before + (after - before) / 2.0;
                // Ends the halving once no double lies between the two ends.
                if (middle <= before || middle >= after) break;
                (beyond(comparator(middle)) ? after : before) = middle;
            }
            // The later end is the one known to be at or past the level.
            return after;
        }
        wasBeyond = isBeyond;
    }
    return std::nullopt;
}

uint8_t Quantize(double counts) {
    // NaN would pass through the clamp, and its conversion to an integer is undefined.
    if (std::isnan(counts)) return 0;
    // Halves round up: 12.5 becomes 13. The clamp comes before the cast, because converting a
    // value outside the byte's range is undefined.
    double nearest = std::floor(counts + 0.5);
    return static_cast<uint8_t>(std::clamp(nearest, 0.0, static_cast<double>(MAX_COUNT)));
}

}  // namespace vireo::sim
