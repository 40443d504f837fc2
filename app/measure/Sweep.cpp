#include "Sweep.h"

#include "display/SampleConversion.h"

namespace vireo {

namespace {

constexpr double DIVISIONS_PER_SCREEN = 10.0;
constexpr double INTERPOLATION_UNIT = 10.0;  // interpolationTable counts display points x 10

template <typename Table>
auto Entry(const Table& table, int32_t index) {
    return table[static_cast<size_t>(index)];
}

template <typename Captured, typename Rolled>
ChannelSweep ChannelOf(const InstrumentState& s, bool roll, const Captured& raw, const Rolled& rolled,
                       int32_t position, int32_t ground, int32_t voltsDiv) {
    ChannelSweep channel;
    channel.shown = true;
    channel.position = position;
    channel.voltsPerDiv = Entry(s.voltsPerDivTable, voltsDiv);
    channel.probeFactor = s.probeFactor;
    for (int i = 0; i < SAMPLES_PER_SCREEN; ++i) {
        const int32_t captured = roll ? rolled[static_cast<size_t>(i)] : raw[static_cast<size_t>(i)];
        // A grounded block is drawn flat at its marker, whatever the converter saw.
        const bool drawnAsCaptured = roll || ground != 1;
        if (drawnAsCaptured && (captured <= CAPTURE_FLOOR || captured >= CAPTURE_CEILING))
            channel.clipped = true;
        channel.levels[static_cast<size_t>(i)] = roll ? captured : CorrectSample(captured, position, ground);
    }
    return channel;
}

}  // namespace

Sweep SweepOf(const InstrumentState& s) {
    Sweep sweep;
    sweep.roll = IsRollTimebase(s.timebaseIndex);
    // Stored samples per division: 50, fewer on the fastest timebases where one sample spans
    // several display points.
    const double interpolation =
        sweep.roll ? INTERPOLATION_UNIT : Entry(s.interpolationTable, s.timebaseIndex);
    const double samplesPerDivision =
        SAMPLES_PER_SCREEN * INTERPOLATION_UNIT / interpolation / DIVISIONS_PER_SCREEN;
    sweep.sampleTime = Entry(s.secondsPerDivTable, s.timebaseIndex) / samplesPerDivision;
    if (s.channelMode != MODE_B)
        sweep.a =
            ChannelOf(s, sweep.roll, s.rawSamplesA, s.rollSamplesA, s.positionA, s.groundA, s.voltsDivA);
    if (s.channelMode != MODE_A)
        sweep.b =
            ChannelOf(s, sweep.roll, s.rawSamplesB, s.rollSamplesB, s.positionB, s.groundB, s.voltsDivB);
    return sweep;
}

}  // namespace vireo
