#include "Signals.h"

#include <array>
#include <cmath>
#include <numbers>
#include <utility>

namespace vireo::sim {

namespace {

constexpr double DEGREES_PER_TURN = 360.0;

constexpr std::array<std::pair<std::string_view, Waveform>, 6> WAVEFORM_NAMES = {{
    {"sine", Waveform::Sine},
    {"square", Waveform::Square},
    {"triangle", Waveform::Triangle},
    {"dc", Waveform::Dc},
    {"noise", Waveform::Noise},
    {"cal", Waveform::Cal},
}};

// The fraction of the period at time t, in [0, 1).
double PhaseAt(const Signal& signal, double t) {
    double turns = signal.frequency * t + signal.phase / DEGREES_PER_TURN;
    return turns - std::floor(turns);
}

// Rises through zero at phase 0 like the sine, peaks at a quarter and bottoms at three quarters.
double TriangleShape(double phase) {
    if (phase < 0.25) return 4.0 * phase;
    if (phase < 0.75) return 2.0 - 4.0 * phase;
    return 4.0 * phase - 4.0;
}

}  // namespace

void SetWaveform(Signal& signal, Waveform waveform) {
    signal.waveform = waveform;
    if (waveform == Waveform::Cal) {
        signal.frequency = CAL_FREQUENCY;
        signal.amplitude = (CAL_HIGH_VOLTS - CAL_LOW_VOLTS) / 2.0;
        signal.offset = (CAL_HIGH_VOLTS + CAL_LOW_VOLTS) / 2.0;
        signal.phase = 0.0;
    }
}

std::optional<Waveform> WaveformNamed(std::string_view name) {
    for (const auto& [text, waveform] : WAVEFORM_NAMES) {
        if (text == name) return waveform;
    }
    return std::nullopt;
}

std::string_view WaveformName(Waveform waveform) {
    for (const auto& [text, named] : WAVEFORM_NAMES) {
        if (named == waveform) return text;
    }
    return {};
}

double CleanVolts(const Signal& signal, double t) {
    switch (signal.waveform) {
        case Waveform::Sine:
            return signal.offset + signal.amplitude * std::sin(2.0 * std::numbers::pi * PhaseAt(signal, t));
        case Waveform::Square:
        case Waveform::Cal:
            return signal.offset + (PhaseAt(signal, t) < 0.5 ? signal.amplitude : -signal.amplitude);
        case Waveform::Triangle: return signal.offset + signal.amplitude * TriangleShape(PhaseAt(signal, t));
        case Waveform::Dc:
        case Waveform::Noise: return signal.offset;
    }
    return signal.offset;
}

double Volts(const Signal& signal, double t, Random& random) {
    double volts = CleanVolts(signal, t);
    if (signal.waveform == Waveform::Noise) volts += signal.amplitude * random.Gaussian();
    if (signal.noise > 0.0) volts += signal.noise * random.Gaussian();
    return volts;
}

double DcVolts(const Signal& signal) {
    return signal.offset;
}

std::optional<double> Period(const Signal& signal) {
    switch (signal.waveform) {
        case Waveform::Sine:
        case Waveform::Square:
        case Waveform::Triangle:
        case Waveform::Cal:
            if (signal.frequency > 0.0 && signal.amplitude > 0.0) return 1.0 / signal.frequency;
            return std::nullopt;
        case Waveform::Dc:
        case Waveform::Noise: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace vireo::sim
