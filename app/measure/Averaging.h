// "Average N captures": the running average of the last N block captures, kept as exact integer
// sums over a ring of the blocks themselves (each new block is added and the oldest taken off, so
// the sums never drift). The screens draw the rounded average; the measurements read the average
// with its fraction, which is where averaging buys resolution beyond the converter's 8 bits on a
// noisy signal. Off (the default), nothing reads or changes the samples on their way.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "acquisition/InstrumentState.h"

namespace vireo {

// The counts the menu offers; 0 is off.
inline constexpr std::array<int32_t, 8> AVERAGE_COUNTS = {2, 4, 8, 16, 32, 64, 128, 256};
inline constexpr int32_t AVERAGING_OFF = 0;
// The entries of a block load that are averaged: the overview and the main segment come from them.
inline constexpr int AVERAGED_ENTRIES = SAMPLES_PER_BLOCK;

// The settings under which captures may be averaged, measured and compared: a change of any of them
// changes what the samples stand for.
struct MeasuredSettings {
    int32_t timebaseIndex = 0;
    int32_t voltsDivA = 0, voltsDivB = 0;
    int32_t couplingA = 0, couplingB = 0;
    int32_t groundA = 0, groundB = 0;
    int32_t channelMode = 0;
    int32_t showA = 0, showB = 0, mathAdd = 0, mathSub = 0, xyMode = 0;
    int32_t triggerMode = 0, triggerSource = 0, triggerSlope = 0, triggerCouple = 0, triggerLevel = 0;
    int32_t probeFactor = 0;

    static MeasuredSettings Of(const InstrumentState& s);
    bool operator==(const MeasuredSettings&) const = default;
};

// True when going from `before` to `after` changes what is measured (timebase, volts/div, coupling,
// a channel on or off, the channel mode, the trigger, the probe): the statistics start over.
bool ChangesMeasurement(const InstrumentState& before, const InstrumentState& after);
// The same for the averaged blocks, which the positions move as well (the unit shifts the samples).
bool ChangesAveraging(const InstrumentState& before, const InstrumentState& after);

class CaptureAverager {
public:
    // AVERAGING_OFF or one of AVERAGE_COUNTS; any other count is refused (false) and changes
    // nothing. A new count starts over.
    bool SetCount(int32_t count);
    int32_t Count() const { return count_; }
    bool On() const { return count_ != AVERAGING_OFF; }

    // Averaging applies to block captures shown against time: not in roll mode, not in X-Y.
    static bool Applies(const InstrumentState& s);

    // Takes the block capture just completed in `s` (both raw buffers). Starts over first when the
    // settings or positions differ from those of the blocks held. Nothing when off or when
    // averaging does not apply.
    void Add(const InstrumentState& s);
    // Forgets every block held.
    void Reset();

    // The average stands for `s`: on, applicable, with blocks under the same settings, and the raw
    // buffers still the last block added (a loaded file or anything else written there since shows
    // as it is).
    bool Active(const InstrumentState& s) const;

    // Blocks in the sums (at most Count()), and the exact sum of an entry over them.
    int32_t Blocks() const { return blocks_; }
    int32_t Sum(int channel, int entry) const { return sums_[Index(channel)][static_cast<size_t>(entry)]; }
    // The average of an entry with its fraction; the rounded average as the screens draw it.
    double Level(int channel, int entry) const;
    const RawBuffer& Rounded(int channel) const { return rounded_[Index(channel)]; }
    // Samples of the overview segment at the converter's floor or ceiling in the blocks held.
    int32_t ClippedSamples(int channel) const { return clipped_[Index(channel)]; }

private:
    static size_t Index(int channel) { return channel == 0 ? 0 : 1; }
    void Take(int channel, const RawBuffer& raw);

    int32_t count_ = AVERAGING_OFF;
    int32_t blocks_ = 0;
    size_t next_ = 0;  // the ring's slot the next block goes into
    MeasuredSettings settings_;
    int32_t positionA_ = 0, positionB_ = 0;
    // Per channel: the ring of blocks (count_ x AVERAGED_ENTRIES), the sums, each block's clipped
    // samples, their total, the rounded average and the last raw block added.
    std::array<std::vector<int32_t>, 2> ring_;
    std::array<std::array<int32_t, AVERAGED_ENTRIES>, 2> sums_{};
    std::array<std::vector<int32_t>, 2> blockClipped_;
    std::array<int32_t, 2> clipped_{};
    std::array<RawBuffer, 2> rounded_{};
    std::array<RawBuffer, 2> last_{};
};

// The program's one averager: the capture cycle adds to it, the screens and measurements read it.
extern CaptureAverager averaging;

}  // namespace vireo
