// Automatic measurements of each shown channel from the samples of the sweep (never from pixels):
// frequency, period, peak-to-peak, maximum, minimum, mean and RMS, in the volts of the CSV export,
// and their readout texts in the units and number style of the cursor readouts.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "Sweep.h"

namespace vireo {

inline constexpr const char* NO_VALUE_TEXT = "\u2014";  // an em dash: no frequency found
inline constexpr const char* CLIPPED_TEXT = "clipped";

enum class Quantity { Frequency, Period, PeakToPeak, Maximum, Minimum, Mean, Rms };
inline constexpr size_t QUANTITY_COUNT = 7;
inline constexpr std::array<const char*, QUANTITY_COUNT> QUANTITY_CAPTIONS = {
    "Frequency", "Period", "Peak-to-peak", "Maximum", "Minimum", "Mean", "RMS"};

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
};

struct Measurements {
    ChannelMeasurements a, b;
};

// Measures one channel of a sweep whose samples lie `sampleTime` seconds apart.
ChannelMeasurements MeasureChannel(const ChannelSweep& channel, double sampleTime);
Measurements Measure(const Sweep& sweep);

// The readouts of a channel in the order of QUANTITY_CAPTIONS: "—" for a frequency or period
// that was not found, "clipped" for the volts of a clipped channel.
std::array<std::string, QUANTITY_COUNT> MeasurementTexts(const ChannelMeasurements& measured);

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
