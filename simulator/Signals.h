// The signals on the unit's inputs: channel A, channel B and the external trigger input.
#pragma once

#include <optional>
#include <string_view>

#include "Random.h"

namespace vireo::sim {

enum class Waveform { Sine, Square, Triangle, Dc, Noise, Cal };

inline constexpr double DEFAULT_DUTY_PERCENT = 50.0;

struct Signal {
    Waveform waveform = Waveform::Sine;
    double frequency = 1000.0;  // Hz; dc and noise have none
    double amplitude = 1.0;     // volts peak; for noise, its rms value
    double offset = 0.0;        // volts; a dc signal is its offset
    double noise = 0.0;         // rms volts of Gaussian noise added to every sample
    double phase = 0.0;         // degrees at time 0
    // A square wave's share of the period above its middle, and the 10-90 % time of its edges (0 for
    // ideal edges). The edges are straight lines centred on the ideal square's switching instants, so
    // they move neither the mid-level crossings nor the duty cycle.
    double duty = DEFAULT_DUTY_PERCENT;  // percent
    double rise = 0.0;                   // seconds

    bool operator==(const Signal&) const = default;
};

// The calibration pin: a 1 kHz square wave from 0 V to 2 V, of 50 % duty with ideal edges.
inline constexpr double CAL_FREQUENCY = 1000.0;
inline constexpr double CAL_LOW_VOLTS = 0.0;
inline constexpr double CAL_HIGH_VOLTS = 2.0;

// Sets the waveform and keeps the other parameters, except "cal", which is the calibration pin's
// own signal (its duty and edges included).
void SetWaveform(Signal& signal, Waveform waveform);
std::optional<Waveform> WaveformNamed(std::string_view name);
std::string_view WaveformName(Waveform waveform);

// The value at time t without its random parts.
double CleanVolts(const Signal& signal, double t);
// The value at time t, noise drawn from `random`.
double Volts(const Signal& signal, double t, Random& random);
// The signal's mean: what AC coupling removes.
double DcVolts(const Signal& signal);
// The period of a waveform that repeats and has an amplitude; none otherwise.
std::optional<double> Period(const Signal& signal);
// The share of the period the waveform spends on the shorter side of its middle: 0.5 but for a
// square wave of another duty than 50 %.
double ShorterHalfShare(const Signal& signal);
// A square wave's time from 0 % to 100 % of an edge as generated: rise / 0.8, at most the shorter of
// its high and low parts, so that a rise too long for the frequency and duty gives a trapezoid (a
// triangle at the limit) with its crossings still in place. 0 for ideal edges and other waveforms.
double SquareEdgeSeconds(const Signal& signal);

}  // namespace vireo::sim
