#include "Digitizer.h"

#include <algorithm>
#include <cmath>

namespace vireo::sim {

namespace {

// Periodic signals are searched over two periods: an edge that is not there is never coming.
constexpr double TRIGGER_SEARCH_PERIODS = 2.0;
constexpr double SEARCH_STEPS_PER_PERIOD = 64.0;
// A noise source triggers at once when the level lies within this many rms values of its middle.
constexpr double NOISE_TRIGGER_SPREAD = 2.0;
// The PC asks for the next record on its next 10 ms tick at the earliest.
constexpr double REARM_SECONDS = 0.01;

}  // namespace

Digitizer::Digitizer() {
    Reseed(0);
}

bool Digitizer::ArmTrigger(const CommandedSettings& settings) {
    std::optional<double> start = TriggerTime(settings);
    if (!start) return false;
    ++triggered_;
    Capture(settings, *start);
    return true;
}

void Digitizer::CaptureNow(const CommandedSettings& settings) {
    ++forced_;
    Capture(settings, recordClock_);
}

std::optional<double> Digitizer::TriggerTime(const CommandedSettings& settings) const {
    TriggerSetup trigger = DecodeTrigger(settings);
    // Video coupling waits for sync pulses, and none of these signals carries any.
    if (trigger.video) return std::nullopt;

    const Signal* source = nullptr;
    std::function<double(double)> comparator;
    double level = trigger.level;
    double noiseSpread = 0.0;
    if (trigger.source == TriggerSource::External) {
        source = &signals_[EXTERNAL_INPUT];
        comparator = [source](double t) { return CleanVolts(*source, t) - DcVolts(*source); };
        level = (trigger.level - CENTRE_COUNT) / EXTERNAL_COUNTS_PER_VOLT;
        noiseSpread = source->amplitude;
    } else {
        int channel = trigger.source == TriggerSource::ChannelB ? CHANNEL_B : CHANNEL_A;
        source = &signals_[channel];
        ChannelStage stage = DecodeChannel(settings, channel, errors_[channel]);
        if (!stage.TriggerCounts(0.0)) return std::nullopt;
        comparator = [source, stage](double t) {
            return *stage.TriggerCounts(CleanVolts(*source, t) - DcVolts(*source));
        };
        noiseSpread = stage.gain * COUNTS_PER_DIVISION * source->amplitude / stage.voltsPerDivision;
    }

    if (source->waveform == Waveform::Noise) {
        double middle = comparator(recordClock_);
        if (std::abs(level - middle) <= NOISE_TRIGGER_SPREAD * noiseSpread) return recordClock_;
        return std::nullopt;
    }
    std::optional<double> period = Period(*source);
    if (!period) return std::nullopt;
    // A narrow pulse gets as many steps as half a period would, so that no step jumps over it.
    const double step = *period / SEARCH_STEPS_PER_PERIOD * (2.0 * ShorterHalfShare(*source));
    return FindCrossing(comparator, recordClock_, TRIGGER_SEARCH_PERIODS * *period, step, level,
                        trigger.rising);
}

void Digitizer::Capture(const CommandedSettings& settings, double start) {
    int channel = settings.channel;
    ChannelStage stage = DecodeChannel(settings, channel, errors_[channel]);
    SampleClock clock = DecodeClock(settings);
    const Signal& signal = signals_[channel];
    auto& block = blocks_[channel];

    for (size_t i = 0; i < OVERVIEW_SAMPLES; ++i)
        block[i] = Sample(stage, signal, start + static_cast<double>(i) * clock.overviewInterval);
    double zoomStart = start + clock.zoomStart;
    for (size_t k = 0; k < ZOOM_SAMPLES; ++k)
        block[OVERVIEW_SAMPLES + k] =
            Sample(stage, signal, zoomStart + static_cast<double>(k) * clock.zoomInterval);

    double overviewEnd = start + static_cast<double>(OVERVIEW_SAMPLES - 1) * clock.overviewInterval;
    double zoomEnd = zoomStart + static_cast<double>(ZOOM_SAMPLES - 1) * clock.zoomInterval;
    recordClock_ = std::max(overviewEnd, zoomEnd) + REARM_SECONDS;
    readIndex_.fill(0);
}

uint8_t Digitizer::Sample(const ChannelStage& stage, const Signal& signal, double t) {
    double counts = stage.Counts(Volts(signal, t, random_), DcVolts(signal));
    if (unitNoise_ > 0.0) counts += unitNoise_ * random_.Gaussian();
    return Quantize(counts);
}

uint8_t Digitizer::NextBlockSample(int channel) {
    size_t& index = readIndex_[channel];
    uint8_t sample = blocks_[channel][index];
    index = (index + 1) % SAMPLES_PER_BLOCK;
    return sample;
}

uint8_t Digitizer::RollSample(const CommandedSettings& settings, double seconds) {
    int channel = settings.channel;
    return Sample(DecodeChannel(settings, channel, errors_[channel]), signals_[channel], seconds);
}

}  // namespace vireo::sim
