#include "Measurements.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Cursors.h"

namespace vireo {

namespace {

// Below an eighth of a division of swing there is nothing to time: the converter's own steps
// would make the edges.
constexpr int32_t MIN_SWING_COUNTS = COUNTS_PER_DIVISION / 8;
// The signal must pass from below mid - h to above mid + h (or back) to make an edge; h is this
// share of the swing, at least one count.
constexpr double HYSTERESIS_SHARE = 0.15;
constexpr double MIN_HYSTERESIS_COUNTS = 1.0;
// Edges of a periodic signal are evenly spaced: each interval within this share of the median
// interval, plus one sample for the sampling itself. Noise crosses at random intervals.
constexpr double INTERVAL_TOLERANCE_SHARE = 0.1;
constexpr double INTERVAL_TOLERANCE_SAMPLES = 1.0;

// The times (in samples, interpolated) at which the levels cross `mid` upwards and downwards, each
// counted only once the signal has gone on beyond the hysteresis band.
struct Edges {
    std::vector<double> rising, falling;
};

double CrossingTime(const ChannelSweep& channel, int after, int at, double mid, bool rising) {
    // The last crossing of the mid level between the sample that left the far side of the band
    // and the one that reached this side.
    for (int j = at; j > after; --j) {
        const double before = channel.levels[static_cast<size_t>(j - 1)];
        const double here = channel.levels[static_cast<size_t>(j)];
        const bool crosses = rising ? before < mid && here >= mid : before > mid && here <= mid;
        if (crosses) return (j - 1) + (mid - before) / (here - before);
    }
    return at;
}

Edges FindEdges(const ChannelSweep& channel, double mid, double hysteresis) {
    enum class Side { Unknown, Low, High };
    Edges edges;
    Side side = Side::Unknown;
    int lastFarSample = 0;  // the latest sample beyond the band on the side the signal is on
    for (int i = 0; i < SAMPLES_PER_SCREEN; ++i) {
        const double level = channel.levels[static_cast<size_t>(i)];
        if (level <= mid - hysteresis) {
            if (side == Side::High)
                edges.falling.push_back(CrossingTime(channel, lastFarSample, i, mid, false));
            side = Side::Low;
            lastFarSample = i;
        } else if (level >= mid + hysteresis) {
            if (side == Side::Low) edges.rising.push_back(CrossingTime(channel, lastFarSample, i, mid, true));
            side = Side::High;
            lastFarSample = i;
        }
    }
    return edges;
}

bool EvenlySpaced(const std::vector<double>& times) {
    std::vector<double> intervals;
    for (size_t i = 1; i < times.size(); ++i) intervals.push_back(times[i] - times[i - 1]);
    std::vector<double> sorted = intervals;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2),
                     sorted.end());
    const double median = sorted[sorted.size() / 2];
    const double tolerance = INTERVAL_TOLERANCE_SHARE * median + INTERVAL_TOLERANCE_SAMPLES;
    return std::all_of(intervals.begin(), intervals.end(),
                       [&](double interval) { return std::abs(interval - median) <= tolerance; });
}

}  // namespace

ChannelMeasurements MeasureChannel(const ChannelSweep& channel, double sampleTime) {
    ChannelMeasurements measured;
    if (!channel.shown) return measured;
    measured.shown = true;
    measured.clipped = channel.clipped;

    const auto [lowest, highest] = std::minmax_element(channel.levels.begin(), channel.levels.end());
    measured.maximum = channel.Volts(*highest);
    measured.minimum = channel.Volts(*lowest);
    measured.peakToPeak = measured.maximum - measured.minimum;

    // Whole periods between the first and the last edge of one direction, when there are any.
    int first = 0, end = SAMPLES_PER_SCREEN;
    const int32_t swing = *highest - *lowest;
    if (swing >= MIN_SWING_COUNTS && sampleTime > 0) {
        const double mid = (*highest + *lowest) / 2.0;
        const Edges edges =
            FindEdges(channel, mid, std::max(HYSTERESIS_SHARE * swing, MIN_HYSTERESIS_COUNTS));
        const std::vector<double>& times =
            edges.falling.size() > edges.rising.size() ? edges.falling : edges.rising;
        if (times.size() >= 2 && EvenlySpaced(times)) {
            const double periodSamples =
                (times.back() - times.front()) / static_cast<double>(times.size() - 1);
            measured.periodic = true;
            measured.period = periodSamples * sampleTime;
            measured.frequency = 1.0 / measured.period;
            const int firstEdge = static_cast<int>(std::lround(times.front()));
            const int lastEdge = static_cast<int>(std::lround(times.back()));
            if (lastEdge > firstEdge) first = firstEdge, end = lastEdge;
        }
    }
    double sum = 0.0, sumOfSquares = 0.0;
    for (int i = first; i < end; ++i) {
        const double volts = channel.Volts(channel.levels[static_cast<size_t>(i)]);
        sum += volts;
        sumOfSquares += volts * volts;
    }
    const double count = end - first;
    measured.mean = sum / count;
    measured.rms = std::sqrt(sumOfSquares / count);
    return measured;
}

Measurements Measure(const Sweep& sweep) {
    return {MeasureChannel(sweep.a, sweep.sampleTime), MeasureChannel(sweep.b, sweep.sampleTime)};
}

std::string SignedVoltageText(double volts) {
    const std::string magnitude = VoltageText(std::abs(volts));
    const bool zero = magnitude.find_first_of("123456789") == std::string::npos;
    return volts < 0 && !zero ? "-" + magnitude : magnitude;
}

std::array<std::string, QUANTITY_COUNT> MeasurementTexts(const ChannelMeasurements& measured) {
    auto volts = [&](double value) {
        return measured.clipped ? std::string(CLIPPED_TEXT) : SignedVoltageText(value);
    };
    return {
        measured.periodic ? FrequencyText(measured.frequency) : NO_VALUE_TEXT,
        measured.periodic ? TimeText(measured.period) : NO_VALUE_TEXT,
        volts(measured.peakToPeak),
        volts(measured.maximum),
        volts(measured.minimum),
        volts(measured.mean),
        volts(measured.rms),
    };
}

}  // namespace vireo
