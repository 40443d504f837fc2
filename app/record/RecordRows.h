// What the recorder's rows are made of: the settings line, the units of the measured quantities, the
// pairing of the two channels' roll samples, and the bounded trend. Qt-free.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "acquisition/InstrumentState.h"
#include "measure/Measurements.h"
#include "record/Recorder.h"

namespace vireo {

// The settings rows are measured with, as one line: "TIME A 1mS/div; CH.A 5V/div AC; probe 1:1;
// trigger AUTO CH1 Positive AC", with the shown channels, the math and averaging when on.
std::string SettingsDescription(const InstrumentState& s);

// The SI symbol of a measured quantity's unit: "Hz", "s", "V", "%", "deg".
const char* UnitSymbol(Unit unit);

// One roll sample of a channel: its time on the program's clock and its volts.
struct RollSample {
    double time;
    double volts;
};

// The two channels' roll samples into rows. With both channels shown the capture cycle reads them on
// alternate cycles, each up to its own roll clock; both clocks step on the same grid from the same
// start, so the samples of one grid step belong in one row. A sample of one channel is paired with
// the other's sample less than half a step away; one that has no such partner (a hold skipped the
// other channel's read of it, or the trace started over in between) gets a row of its own with an
// empty field for the other channel. Every sample is in exactly one row; rows come out in time
// order, held back only until the other channel's next read could still pair them.
class RollPairer {
public:
    struct Row {
        double time;
        double volts[2];  // NaN: no sample of that channel
    };

    // Samples of `channel`, oldest first, `step` seconds apart; pairs what can be paired now.
    template <typename Emit>
    void Add(int channel, const RollSample* samples, int count, double step, Emit&& emit) {
        for (int i = 0; i < count; ++i) {
            // Never reached while the channels alternate; should one stop, nothing is lost.
            if (held_[channel] == CAPACITY) Pair(step, true, emit);
            rings_[channel][(first_[channel] + held_[channel]) % CAPACITY] = samples[i];
            ++held_[channel];
        }
        Pair(step, false, emit);
    }
    // Everything held, unpaired.
    template <typename Emit>
    void Flush(Emit&& emit) {
        Pair(0.0, true, emit);
    }
    size_t Held() const { return held_[0] + held_[1]; }

private:
    // Twice a trace's length: a read gives at most a trace, and the other channel's read follows
    // within a cycle.
    static constexpr size_t CAPACITY = 4 * ROLL_LENGTH;

    template <typename Emit>
    void Pair(double step, bool all, Emit& emit) {
        for (;;) {
            const bool hasA = held_[0] > 0, hasB = held_[1] > 0;
            if (!hasA && !hasB) return;
            if (!(hasA && hasB) && !all) return;
            Row row{0.0,
                    {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()}};
            if (hasA && hasB) {
                const RollSample& a = Front(0);
                const RollSample& b = Front(1);
                if (std::abs(a.time - b.time) < step / 2) {
                    row = {a.time, {a.volts, b.volts}};
                    Pop(0);
                    Pop(1);
                } else if (a.time < b.time) {
                    row.time = a.time, row.volts[0] = a.volts;
                    Pop(0);
                } else {
                    row.time = b.time, row.volts[1] = b.volts;
                    Pop(1);
                }
            } else {
                const int channel = hasA ? 0 : 1;
                row.time = Front(channel).time, row.volts[channel] = Front(channel).volts;
                Pop(channel);
            }
            emit(row);
        }
    }
    const RollSample& Front(int channel) const { return rings_[channel][first_[channel]]; }
    void Pop(int channel) {
        first_[channel] = (first_[channel] + 1) % CAPACITY;
        --held_[channel];
    }

    std::array<std::array<RollSample, CAPACITY>, 2> rings_{};
    size_t first_[2] = {0, 0};
    size_t held_[2] = {0, 0};
};

// The trend: one quantity's value at every capture since it was chosen, in at most `capacity`
// points. When full, the older three quarters are thinned to half as many points, each group of four
// keeping its lowest and highest value (in time order), so a spike stays visible; the newest quarter
// is kept as it came.
class TrendPoints {
public:
    explicit TrendPoints(size_t capacity = 4096) : capacity_(capacity < 8 ? 8 : capacity) {
        points_.reserve(capacity_);
    }
    void Add(double time, double value);
    void Clear() { points_.clear(); }
    const std::vector<TrendPoint>& Points() const { return points_; }

private:
    void Thin();

    size_t capacity_;
    std::vector<TrendPoint> points_;
};

}  // namespace vireo
