// The signals on the unit's inputs: channel A, channel B and the external trigger input.
#pragma once

#include <optional>
#include <string_view>

#include "Random.h"

namespace vireo::sim {

enum class Waveform { Sine, Square, Triangle, Dc, Noise, Cal };

struct Signal {
    Waveform waveform = Waveform::Sine;
    double frequency = 1000.0;  // Hz; dc and noise have none
    double amplitude = 1.0;     // volts peak; for noise, its rms value
    double offset = 0.0;        // volts; a dc signal is its offset
    double noise = 0.0;         // rms volts of Gaussian noise added to every sample
    double phase = 0.0;         // degrees at time 0

    bool operator==(const Signal&) const = default;
};

// The calibration pin: a 1 kHz square wave from 0 V to 2 V.
inline constexpr double CAL_FREQUENCY = 1000.0;
inline constexpr double CAL_LOW_VOLTS = 0.0;
inline constexpr double CAL_HIGH_VOLTS = 2.0;

// Sets the waveform and keeps the other parameters, except "cal", which is the calibration pin's
// own signal.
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

}  // namespace vireo::sim
