#include "Signals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

namespace vireo::sim {

namespace {

constexpr double DEGREES_PER_TURN = 360.0;
constexpr double PERCENT = 100.0;
// An edge's 10-90 % part is this share of the whole edge.
constexpr double TEN_TO_NINETY_SHARE = 0.8;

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

bool IsSquare(const Signal& signal) {
    return signal.waveform == Waveform::Square || signal.waveform == Waveform::Cal;
}

// The share of the period a square wave is high, its edges counted at their middle.
double HighShare(const Signal& signal) {
    return signal.duty / PERCENT;
}

// A square wave's whole edge as a share of the period: at most the shorter of its high and low parts.
double EdgeTurns(const Signal& signal) {
    if (!IsSquare(signal) || !(signal.rise > 0.0)) return 0.0;
    return std::min(signal.rise / TEN_TO_NINETY_SHARE * signal.frequency, ShorterHalfShare(signal));
}

// From -1 to 1: rising through 0 at phase 0, falling through 0 at `high`, each edge a straight line
// `edgeTurns` long centred on its switching instant.
double SquareShape(double phase, double high, double edgeTurns) {
    if (edgeTurns > 0.0) {
        const double half = edgeTurns / 2.0;
        if (phase < half) return phase / half;
        if (phase > 1.0 - half) return (phase - 1.0) / half;
        if (std::abs(phase - high) < half) return (high - phase) / half;
    }
    return phase < high ? 1.0 : -1.0;
}

}  // namespace

void SetWaveform(Signal& signal, Waveform waveform) {
    signal.waveform = waveform;
    if (waveform == Waveform::Cal) {
        signal.frequency = CAL_FREQUENCY;
        signal.amplitude = (CAL_HIGH_VOLTS - CAL_LOW_VOLTS) / 2.0;
        signal.offset = (CAL_HIGH_VOLTS + CAL_LOW_VOLTS) / 2.0;
        signal.phase = 0.0;
        signal.duty = DEFAULT_DUTY_PERCENT;
        signal.rise = 0.0;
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
            return signal.offset +
                   signal.amplitude * SquareShape(PhaseAt(signal, t), HighShare(signal), EdgeTurns(signal));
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
    // A square wave's edges are symmetric about their middles and add nothing to its mean.
    if (IsSquare(signal)) return signal.offset + signal.amplitude * (2.0 * HighShare(signal) - 1.0);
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

double ShorterHalfShare(const Signal& signal) {
    if (!IsSquare(signal)) return 0.5;
    return std::min(HighShare(signal), 1.0 - HighShare(signal));
}

double SquareEdgeSeconds(const Signal& signal) {
    return EdgeTurns(signal) / signal.frequency;
}

}  // namespace vireo::sim
