/*
 * Keeps a running average of block captures for both channels. SetCount sizes the ring and empties
 * it; until it has set a count other than zero, Add does nothing. Add checks the settings, hands
 * each channel to Take, and only then moves the shared block count and slot on, so both channels
 * fill the same slot. Active tells whether the results still belong to a given state.
 */
#include "Averaging.h"

#include <algorithm>

#include "Sweep.h"

namespace vireo {

CaptureAverager averaging;

// A field added to the struct must be copied here too: left at its default, it compares equal on
// both sides and its change goes unnoticed.
MeasuredSettings MeasuredSettings::Of(const InstrumentState& s) {
    MeasuredSettings m;
    m.timebaseIndex = s.timebaseIndex;
    m.voltsDivA = s.voltsDivA;
    m.voltsDivB = s.voltsDivB;
    m.couplingA = s.couplingA;
    m.couplingB = s.couplingB;
    m.groundA = s.groundA;
    m.groundB = s.groundB;
    m.channelMode = s.channelMode;
    m.showA = s.showA;
    m.showB = s.showB;
    m.mathAdd = s.mathAdd;
    m.mathSub = s.mathSub;
    m.xyMode = s.xyMode;
    m.triggerMode = s.triggerMode;
    m.triggerSource = s.triggerSource;
    m.triggerSlope = s.triggerSlope;
    m.triggerCouple = s.triggerCouple;
    m.triggerLevel = s.triggerLevel;
    m.probeFactor = s.probeFactor;
    return m;
}

bool ChangesMeasurement(const InstrumentState& before, const InstrumentState& after) {
    return !(MeasuredSettings::Of(before) == MeasuredSettings::Of(after));
}

bool ChangesAveraging(const InstrumentState& before, const InstrumentState& after) {
    return ChangesMeasurement(before, after) || before.positionA != after.positionA ||
           before.positionB != after.positionB;
}

bool CaptureAverager::SetCount(int32_t count) {
    const bool known = count == AVERAGING_OFF ||
                       std::find(AVERAGE_COUNTS.begin(), AVERAGE_COUNTS.end(), count) != AVERAGE_COUNTS.end();
    if (!known) return false;
    count_ = count;
    for (size_t channel = 0; channel < 2; ++channel) {
        ring_[channel].assign(static_cast<size_t>(count) * AVERAGED_ENTRIES, 0);
        blockClipped_[channel].assign(static_cast<size_t>(count), 0);
    }
    // A smaller ring needs the slot index back at 0: going from 8 blocks to 2 with next_ at 5
    // would write past the end.
    Reset();
    return true;
}

bool CaptureAverager::Applies(const InstrumentState& s) {
    return !IsRollTimebase(s.timebaseIndex) && s.channelMode != MODE_XY && s.xyMode == 0;
}

// The ring keeps its old blocks, which is harmless: Take subtracts a slot only once the ring is
// full, and by then each slot has been rewritten.
void CaptureAverager::Reset() {
    blocks_ = 0;
    next_ = 0;
    for (auto& sums : sums_) sums.fill(0);
    clipped_.fill(0);
}

void CaptureAverager::Take(int channel, const RawBuffer& raw) {
    const size_t c = Index(channel);
    int32_t* slot = ring_[c].data() + next_ * AVERAGED_ENTRIES;
    std::array<int32_t, AVERAGED_ENTRIES>& sums = sums_[c];
    const bool full = blocks_ == count_;
    // A full ring gives up its oldest block, which sits in the slot the new one takes.
    if (full) {
        // Must run before the slot is overwritten, as the old samples exist nowhere else.
        for (int i = 0; i < AVERAGED_ENTRIES; ++i) sums[static_cast<size_t>(i)] -= slot[i];
        clipped_[c] -= blockClipped_[c][next_];
    }
    int32_t clipped = 0;
    for (int i = 0; i < AVERAGED_ENTRIES; ++i) {
        const int32_t sample = raw[static_cast<size_t>(i)];
        slot[i] = sample;
        sums[static_cast<size_t>(i)] += sample;
        if (i < SAMPLES_PER_SCREEN && (sample <= CAPTURE_FLOOR || sample >= CAPTURE_CEILING)) ++clipped;
    }
    blockClipped_[c][next_] = clipped;
    clipped_[c] += clipped;
    last_[c] = raw;
}

void CaptureAverager::Add(const InstrumentState& s) {
    if (!On() || !Applies(s)) return;
    const MeasuredSettings settings = MeasuredSettings::Of(s);
    if (blocks_ > 0 && (!(settings == settings_) || s.positionA != positionA_ || s.positionB != positionB_))
        Reset();
    settings_ = settings;
    positionA_ = s.positionA;
    positionB_ = s.positionB;
    Take(0, s.rawSamplesA);
    Take(1, s.rawSamplesB);
    blocks_ = std::min(blocks_ + 1, count_);
    // With a count of 4, the fifth block wraps round to slot 0, which holds the oldest.
    next_ = (next_ + 1) % static_cast<size_t>(count_);
    // The rounded average (halves up) over the averaged entries; the rest of the buffer as loaded.
    for (size_t c = 0; c < 2; ++c) {
        rounded_[c] = last_[c];
        // Doubling keeps the rounding in integers: a sum of 7 over 2 blocks gives (14 + 2) / 4 =
        // 4.
        for (size_t i = 0; i < AVERAGED_ENTRIES; ++i)
            rounded_[c][i] = (2 * sums_[c][i] + blocks_) / (2 * blocks_);
    }
}

bool CaptureAverager::Active(const InstrumentState& s) const {
    return On() && blocks_ > 0 && Applies(s) && MeasuredSettings::Of(s) == settings_ &&
           s.positionA == positionA_ && s.positionB == positionB_ && s.rawSamplesA == last_[0] &&
           s.rawSamplesB == last_[1];
}

// Gives 0 when no block is held, avoiding a division by zero; a sum of 7 over 2 blocks gives 3.5.
double CaptureAverager::Level(int channel, int entry) const {
    return blocks_ > 0 ? static_cast<double>(Sum(channel, entry)) / blocks_ : 0.0;
}

}  // namespace vireo
