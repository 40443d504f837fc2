#include "Sweep.h"

#include <algorithm>

#include "Averaging.h"
#include "ZeroLevel.h"
#include "display/SampleConversion.h"

namespace vireo {

namespace {

constexpr double DIVISIONS_PER_SCREEN = 10.0;
constexpr double INTERPOLATION_UNIT = 10.0;  // interpolationTable counts display points x 10

template <typename Table>
auto Entry(const Table& table, int32_t index) {
    return table[static_cast<size_t>(index)];
}

constexpr double CORRECTION_SCALE = 10000.0;

// The position correction of a refresh (CorrectSample) applied to an average, keeping its fraction.
double CorrectAverage(double average, int32_t position, int32_t ground) {
    if (ground == 1) return position;
    return std::clamp((2.0 * position + CORRECTION_SCALE) * average / CORRECTION_SCALE, 0.0,
                      static_cast<double>(CORRECTION_LIMIT));
}

// The display's correction stops a block's levels at its limit: a sample pushed there by the
// correction may stand for any larger input, as one at the converter's ceiling does.
bool ReachesCorrectionLimit(const ChannelSweep& channel) {
    for (int i = channel.first; i < SAMPLES_PER_SCREEN; ++i)
        if (channel.levels[static_cast<size_t>(i)] >= CORRECTION_LIMIT) return true;
    return false;
}

template <typename Captured, typename Rolled>
ChannelSweep ChannelOf(const InstrumentState& s, int channelIndex, bool roll, const Captured& raw,
                       const Rolled& rolled, int32_t rollEmpty, int32_t position, int32_t ground,
                       int32_t voltsDiv) {
    ChannelSweep channel;
    channel.shown = true;
    channel.position = position;
    channel.voltsPerDiv = Entry(s.voltsPerDivTable, voltsDiv);
    channel.probeFactor = s.probeFactor;
    const LevelScale scale = ChannelLevelScale(s, channelIndex);
    channel.zeroOffset = scale.zero - position;
    channel.levelsPerCount = scale.levelsPerCount;
    // Roll entries not read since the trace started are no samples.
    channel.first = roll ? std::clamp(rollEmpty, 0, SAMPLES_PER_SCREEN) : 0;
    // A grounded block is drawn flat at its marker, whatever the converter saw.
    const bool drawnAsCaptured = roll || ground != 1;
    if (!roll && averaging.Active(s)) {
        channel.clipped = drawnAsCaptured && averaging.ClippedSamples(channelIndex) > 0;
        for (int i = 0; i < SAMPLES_PER_SCREEN; ++i)
            channel.levels[static_cast<size_t>(i)] =
                CorrectAverage(averaging.Level(channelIndex, i), position, ground);
        if (drawnAsCaptured && ReachesCorrectionLimit(channel)) channel.clipped = true;
        return channel;
    }
    // The correction of each captured value, worked out once.
    std::array<int32_t, CAPTURE_CEILING + 1> corrected;
    std::array<bool, CAPTURE_CEILING + 1> known{};
    for (int i = 0; i < SAMPLES_PER_SCREEN; ++i) {
        const int32_t captured = roll ? rolled[static_cast<size_t>(i)] : raw[static_cast<size_t>(i)];
        const bool sample = i >= channel.first;
        if (sample && drawnAsCaptured && (captured <= CAPTURE_FLOOR || captured >= CAPTURE_CEILING))
            channel.clipped = true;
        if (roll) {
            channel.levels[static_cast<size_t>(i)] = captured;
        } else if (captured >= CAPTURE_FLOOR && captured <= CAPTURE_CEILING) {
            const auto c = static_cast<size_t>(captured);
            if (!known[c]) corrected[c] = CorrectSample(captured, position, ground), known[c] = true;
            channel.levels[static_cast<size_t>(i)] = corrected[c];
        } else {
            channel.levels[static_cast<size_t>(i)] = CorrectSample(captured, position, ground);
        }
    }
    if (!roll && drawnAsCaptured && ReachesCorrectionLimit(channel)) channel.clipped = true;
    return channel;
}

}  // namespace

Sweep SweepOf(const InstrumentState& s) {
    Sweep sweep;
    sweep.roll = IsRollTimebase(s.timebaseIndex);
    sweep.channelMode = s.channelMode;
    // Stored samples per division: 50, fewer on the fastest timebases where one sample spans
    // several display points.
    const double interpolation =
        sweep.roll ? INTERPOLATION_UNIT : Entry(s.interpolationTable, s.timebaseIndex);
    const double samplesPerDivision =
        SAMPLES_PER_SCREEN * INTERPOLATION_UNIT / interpolation / DIVISIONS_PER_SCREEN;
    sweep.sampleTime = Entry(s.secondsPerDivTable, s.timebaseIndex) / samplesPerDivision;
    if (s.channelMode != MODE_B)
        sweep.a = ChannelOf(s, 0, sweep.roll, s.rawSamplesA, s.rollSamplesA, s.rollEmptyA, s.positionA,
                            s.groundA, s.voltsDivA);
    if (s.channelMode != MODE_A)
        sweep.b = ChannelOf(s, 1, sweep.roll, s.rawSamplesB, s.rollSamplesB, s.rollEmptyB, s.positionB,
                            s.groundB, s.voltsDivB);
    return sweep;
}

}  // namespace vireo
