// Automatic measurements of what the screens show, taken from the samples of the sweep (never from
// pixels), in the volts of the CSV export: each shown channel (or, with ADD and SUB, the sum or
// difference the screen shows instead), and the delay and phase from channel A to channel B. Every
// reading either has a value or a short reason why it has none, and its readout text is in the
// units and number style of the cursor readouts.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "Sweep.h"

namespace vireo {

// The reasons a reading has no value.
inline constexpr const char* NO_VALUE_TEXT = "\u2014";  // an em dash: no edge, nothing to time
inline constexpr const char* CLIPPED_TEXT = "clipped";
inline constexpr const char* BELOW_ONE_PERIOD_TEXT = "< 1 period";
inline constexpr const char* NO_CHANNEL_A_TEXT = "no CH.A";
inline constexpr const char* NO_CHANNEL_B_TEXT = "no CH.B";
// Before a time that is shorter than the sampling can resolve: "< 120.0 nS".
inline constexpr const char* UPPER_BOUND_PREFIX = "< ";
// Before a frequency or period timed over fewer than two whole periods: "~1.00 KHz".
inline constexpr const char* FEW_PERIODS_PREFIX = "~";

// The quantities of each measured trace, in the order of the readouts.
enum class Quantity {
    Frequency,
    Period,
    PeakToPeak,
    Maximum,
    Minimum,
    Mean,
    Rms,
    Amplitude,
    RiseTime,
    FallTime,
    PositiveWidth,
    NegativeWidth,
    DutyCycle,
    Overshoot,
};
inline constexpr size_t QUANTITY_COUNT = 14;
inline constexpr std::array<const char*, QUANTITY_COUNT> QUANTITY_CAPTIONS = {
    "Frequency", "Period",    "Peak-to-peak", "Maximum", "Minimum",     "Mean",       "RMS",
    "Amplitude", "Rise time", "Fall time",    "+Width",  "\u2212Width", "Duty cycle", "Overshoot"};

// The quantities between the two channels.
enum class PairQuantity { Delay, Phase };
inline constexpr size_t PAIR_QUANTITY_COUNT = 2;
inline constexpr std::array<const char*, PAIR_QUANTITY_COUNT> PAIR_CAPTIONS = {"Delay A\u2192B",
                                                                               "Phase A\u2192B"};

// The captions of the measured traces: the channels, and the sum and difference of ADD and SUB.
inline constexpr const char* CHANNEL_A_CAPTION = "CH.A";
inline constexpr const char* CHANNEL_B_CAPTION = "CH.B";
inline constexpr const char* SUM_CAPTION = "A+B";
inline constexpr const char* DIFFERENCE_CAPTION = "A\u2212B";

enum class Unit { Hertz, Seconds, Volts, Percent, Degrees };
Unit UnitOf(Quantity quantity);
Unit UnitOf(PairQuantity quantity);

// One reading: a value, an upper bound of a time the sampling cannot resolve (three sample
// intervals, or the duty cycle such a width gives), or no value and the reason.
struct Reading {
    enum class Kind { Missing, Value, UpperBound };
    Kind kind = Kind::Missing;
    double value = 0.0;  // the value or the bound, in the quantity's unit
    const char* reason = NO_VALUE_TEXT;
    // A frequency or period from fewer than two whole periods on screen.
    bool fewPeriods = false;

    bool HasValue() const { return kind == Kind::Value; }
    static Reading Of(double value) { return {Kind::Value, value, "", false}; }
    static Reading Below(double bound) { return {Kind::UpperBound, bound, "", false}; }
    static Reading Without(const char* why) { return {Kind::Missing, 0.0, why, false}; }
};

// A value in a unit, in the readouts' style; and a reading's text (its value, "< " and the bound,
// or its reason), "~" before a frequency or period from fewer than two periods.
std::string UnitText(Unit unit, double value);
std::string ReadingText(Unit unit, const Reading& reading);

struct ChannelMeasurements {
    bool shown = false;
    // The sweep touches the converter's limits: the volts would understate the signal.
    bool clipped = false;
    // At least two crossings of the mid level in the same direction, with hysteresis, evenly
    // spaced; frequency and period are only meaningful then.
    bool periodic = false;
    double frequency = 0.0, period = 0.0;  // hertz, seconds
    double peakToPeak = 0.0, maximum = 0.0, minimum = 0.0;
    // Over whole periods when the signal is periodic, otherwise over the whole sweep.
    double mean = 0.0, rms = 0.0;
    // Every quantity, in the order of QUANTITY_CAPTIONS.
    std::array<Reading, QUANTITY_COUNT> readings{};

    const Reading& operator[](Quantity q) const { return readings[static_cast<size_t>(q)]; }
};

struct Measurements {
    // The channels as captured: both in ADD, SUB and X-Y.
    ChannelMeasurements a, b;
    // With ADD and SUB, what the screen shows instead of the channels: the sum or difference of
    // their volts, sample by sample. Not shown otherwise.
    ChannelMeasurements combined;
    const char* combinedCaption = SUM_CAPTION;
    // Delay and phase from channel A to channel B, in the order of PAIR_CAPTIONS.
    std::array<Reading, PAIR_QUANTITY_COUNT> pair{};

    const Reading& operator[](PairQuantity q) const { return pair[static_cast<size_t>(q)]; }
};

// Which of a Measurements' traces a column shows.
enum class TraceKind { A, B, Combined };
inline constexpr size_t TRACE_KIND_COUNT = 3;
struct MeasuredColumn {
    TraceKind kind;
    const char* caption;
};
// The columns of what the screens show: CH.A and/or CH.B, or the sum or difference alone.
std::vector<MeasuredColumn> ShownColumns(const Measurements& measured);
const ChannelMeasurements& TraceOf(const Measurements& measured, TraceKind kind);

// Measures one channel of a sweep whose samples lie `sampleTime` seconds apart.
ChannelMeasurements MeasureChannel(const ChannelSweep& channel, double sampleTime);
Measurements Measure(const Sweep& sweep);

// The readouts of a channel in the order of QUANTITY_CAPTIONS.
std::array<std::string, QUANTITY_COUNT> MeasurementTexts(const ChannelMeasurements& measured);
// The readouts of delay and phase in the order of PAIR_CAPTIONS.
std::array<std::string, PAIR_QUANTITY_COUNT> PairTexts(const Measurements& measured);

// A signed voltage in the readouts' style: "-" before the magnitude's text, none for a zero.
std::string SignedVoltageText(double volts);

// Spaces the measurement window's updates: at most one per interval, measured on the caller's
// clock (seconds).
inline constexpr double MEASURE_UPDATE_INTERVAL = 0.1;
class UpdatePacer {
public:
    // True when an update may run at `now`; a clock that went back counts as due. A microsecond's
    // slack absorbs the rounding of clock readings.
    bool Due(double now) const {
        return !updated_ || now - last_ >= MEASURE_UPDATE_INTERVAL - SLACK || now < last_;
    }
    // Seconds until an update becomes due (0 when it is due).
    double Wait(double now) const { return Due(now) ? 0.0 : last_ + MEASURE_UPDATE_INTERVAL - now; }
    void Updated(double now) {
        last_ = now;
        updated_ = true;
    }

private:
    static constexpr double SLACK = 1e-6;
    double last_ = 0.0;
    bool updated_ = false;
};

}  // namespace vireo
