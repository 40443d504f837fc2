#include "Measurements.h"

#include <algorithm>
#include <initializer_list>
#include <cmath>
#include <numeric>

#include "Cursors.h"

namespace vireo {

namespace {

// Below an eighth of a division between top and base there is nothing to time: the converter's
// own steps would make the edges.
constexpr double MIN_SWING_COUNTS = COUNTS_PER_DIVISION / 8.0;
// The signal must pass from below mid - h to above mid + h (or back) to make an edge; h is this
// share of the amplitude, at least one count.
constexpr double HYSTERESIS_SHARE = 0.15;
constexpr double MIN_HYSTERESIS_COUNTS = 1.0;
// Edges of a periodic signal are evenly spaced: each interval within this share of the median
// interval, plus one sample for the sampling itself. Noise crosses at random intervals.
constexpr double INTERVAL_TOLERANCE_SHARE = 0.1;
constexpr double INTERVAL_TOLERANCE_SAMPLES = 1.0;
// Rise and fall run between these shares of the amplitude above the base.
constexpr double LOW_REFERENCE = 0.1;
constexpr double HIGH_REFERENCE = 0.9;
// An edge time shorter than this many sample intervals is not resolved: it reads as a bound.
constexpr double RESOLVED_SAMPLES = 3.0;
// Top and base are the histogram's modes in the upper and lower half: the most populated window of
// bins (this share of all bins either side, at least one) when it holds at least MODE_DENSITY times
// the half's mean density. A sine or a triangle has no such mode: its extremes stand instead.
constexpr double MODE_WINDOW_SHARE = 0.02;
constexpr double MODE_DENSITY = 3.5;
constexpr size_t MAX_BINS = 4096;
constexpr double PERCENT = 100.0;
constexpr double FULL_TURN = 360.0;

// One trace's samples in volts, entry `first` at index 0.
struct Samples {
    bool shown = false;
    bool clipped = false;
    int first = 0;
    double countVolts = 0.0;  // one converter count
    std::vector<double> volts;
};

// A crossing of the mid level, interpolated between samples: `time` in entries of the local
// samples, the crossing between samples `at` - 1 and `at`.
struct Crossing {
    double time = 0.0;
    int at = 0;
    bool rising = false;
};

struct Analysis {
    ChannelMeasurements measured;
    bool timed = false;               // the edges are a signal's, not noise's
    std::vector<double> risingTimes;  // in entries of the sweep (first included)
    double periodSamples = 0.0;       // 0 without a whole period
};

Samples SamplesOf(const ChannelSweep& channel) {
    Samples samples;
    samples.shown = channel.shown;
    if (!channel.shown) return samples;
    samples.clipped = channel.clipped;
    samples.first = std::clamp(channel.first, 0, SAMPLES_PER_SCREEN);
    samples.countVolts = std::abs(channel.CountVolts());
    samples.volts.reserve(static_cast<size_t>(SAMPLES_PER_SCREEN - samples.first));
    for (int i = samples.first; i < SAMPLES_PER_SCREEN; ++i)
        samples.volts.push_back(channel.Volts(channel.levels[static_cast<size_t>(i)]));
    return samples;
}

// The sum or difference of the two channels, sample by sample, over the entries both hold.
Samples CombinedOf(const Sweep& sweep, bool difference) {
    Samples samples;
    samples.shown = true;
    samples.clipped = sweep.a.clipped || sweep.b.clipped;
    samples.first = std::clamp(std::max(sweep.a.first, sweep.b.first), 0, SAMPLES_PER_SCREEN);
    samples.countVolts = std::max(std::abs(sweep.a.CountVolts()), std::abs(sweep.b.CountVolts()));
    for (int i = samples.first; i < SAMPLES_PER_SCREEN; ++i) {
        const double a = sweep.a.Volts(sweep.a.levels[static_cast<size_t>(i)]);
        const double b = sweep.b.Volts(sweep.b.levels[static_cast<size_t>(i)]);
        samples.volts.push_back(difference ? a - b : a + b);
    }
    return samples;
}

struct TopBase {
    double top = 0.0, base = 0.0;
};

TopBase FindTopBase(const std::vector<double>& volts, double lowest, double highest, double countVolts) {
    if (!(highest > lowest)) return {highest, lowest};
    double bin = countVolts > 0 ? countVolts : (highest - lowest) / 256;
    size_t bins = static_cast<size_t>((highest - lowest) / bin + 0.5) + 1;
    if (bins > MAX_BINS) {
        bins = MAX_BINS;
        bin = (highest - lowest) / static_cast<double>(MAX_BINS - 1);
    }
    std::vector<int> histogram(bins, 0);
    std::vector<double> sums(bins, 0.0);
    const double binsPerVolt = 1.0 / bin;
    for (double v : volts) {
        const size_t index = std::min(bins - 1, static_cast<size_t>((v - lowest) * binsPerVolt + 0.5));
        ++histogram[index];
        sums[index] += v;
    }
    // Running totals: the samples in bins [i, j) are held[j] - held[i].
    std::vector<int> held(bins + 1, 0);
    for (size_t k = 0; k < bins; ++k) held[k + 1] = held[k] + histogram[k];
    const size_t window =
        std::max<size_t>(1, static_cast<size_t>(MODE_WINDOW_SHARE * static_cast<double>(bins) + 0.5));
    // The mode of bins [from, to), or `extreme` when the half has none.
    auto mode = [&](size_t from, size_t to, double extreme) {
        if (to <= from) return extreme;
        const int total = held[to] - held[from];
        int best = -1;
        size_t bestLow = from, bestHigh = from;
        for (size_t k = from; k < to; ++k) {
            const size_t low = k >= from + window ? k - window : from;
            const size_t high = std::min(to, k + window + 1);
            if (held[high] - held[low] > best) best = held[high] - held[low], bestLow = low, bestHigh = high;
        }
        const double windowShare = static_cast<double>(bestHigh - bestLow) / static_cast<double>(to - from);
        if (total == 0 || best < MODE_DENSITY * windowShare * total) return extreme;
        double sum = 0.0;
        for (size_t k = bestLow; k < bestHigh; ++k) sum += sums[k];
        return sum / best;
    };
    const size_t lowerEnd = bins / 2;           // bins below the middle
    const size_t upperStart = bins - bins / 2;  // bins above it
    return {mode(upperStart, bins, highest), mode(0, lowerEnd, lowest)};
}

// The last crossing of `mid` between sample `after` and sample `at`.
Crossing CrossingBefore(const std::vector<double>& v, int after, int at, double mid, bool rising) {
    for (int j = at; j > after; --j) {
        const double before = v[static_cast<size_t>(j - 1)];
        const double here = v[static_cast<size_t>(j)];
        const bool crosses = rising ? before < mid && here >= mid : before > mid && here <= mid;
        if (crosses) return {(j - 1) + (mid - before) / (here - before), j, rising};
    }
    return {static_cast<double>(at), at, rising};
}

// The mid-level crossings in time order, each counted only once the signal has gone on beyond the
// hysteresis band; they alternate in direction.
std::vector<Crossing> FindCrossings(const std::vector<double>& v, double mid, double hysteresis) {
    enum class Side { Unknown, Low, High };
    std::vector<Crossing> crossings;
    Side side = Side::Unknown;
    int lastFar = 0;  // the latest sample beyond the band on the side the signal is on
    for (int i = 0; i < static_cast<int>(v.size()); ++i) {
        const double level = v[static_cast<size_t>(i)];
        if (level <= mid - hysteresis) {
            if (side == Side::High) crossings.push_back(CrossingBefore(v, lastFar, i, mid, false));
            side = Side::Low;
            lastFar = i;
        } else if (level >= mid + hysteresis) {
            if (side == Side::Low) crossings.push_back(CrossingBefore(v, lastFar, i, mid, true));
            side = Side::High;
            lastFar = i;
        }
    }
    return crossings;
}

bool EvenlySpaced(const std::vector<double>& times) {
    if (times.size() < 3) return true;
    std::vector<double> intervals;
    for (size_t i = 1; i < times.size(); ++i) intervals.push_back(times[i] - times[i - 1]);
    std::vector<double> sorted = intervals;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2),
                     sorted.end());
    const double median = sorted[sorted.size() / 2];
    const double tolerance = INTERVAL_TOLERANCE_SHARE * median + INTERVAL_TOLERANCE_SAMPLES;
    return std::all_of(intervals.begin(), intervals.end(),
                       [&](double interval) { return std::abs(interval - median) <= tolerance; });
}

// The time (local samples) at which the edge through crossing `c` passes the low and the high
// reference, searching no further back than `from` and no further on than `to`; false when the
// edge is not whole on screen.
bool EdgeSpan(const std::vector<double>& v, const Crossing& c, int from, int to, double low, double high,
              double& start, double& end) {
    // The reference the edge leaves and the one it reaches.
    const double leaves = c.rising ? low : high;
    const double reaches = c.rising ? high : low;
    auto beyondLeft = [&](double x) { return c.rising ? x <= leaves : x >= leaves; };
    auto reached = [&](double x) { return c.rising ? x >= reaches : x <= reaches; };
    int k = c.at - 1;
    while (k >= from && !beyondLeft(v[static_cast<size_t>(k)])) --k;
    if (k < from || k + 1 >= static_cast<int>(v.size())) return false;
    const double a0 = v[static_cast<size_t>(k)], a1 = v[static_cast<size_t>(k + 1)];
    start = a1 == a0 ? k : k + (leaves - a0) / (a1 - a0);
    int m = c.at;
    while (m < to && !reached(v[static_cast<size_t>(m)])) ++m;
    if (m >= to || m < 1) return false;
    const double b0 = v[static_cast<size_t>(m - 1)], b1 = v[static_cast<size_t>(m)];
    end = b1 == b0 ? m : (m - 1) + (reaches - b0) / (b1 - b0);
    return end >= start;
}

double Mean(const std::vector<double>& values) {
    return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

// A time in samples as a reading: a bound below what the sampling resolves.
Reading TimeReading(double samples, double sampleTime) {
    if (samples < RESOLVED_SAMPLES) return Reading::Below(RESOLVED_SAMPLES * sampleTime);
    return Reading::Of(samples * sampleTime);
}

Analysis Analyse(const Samples& samples, double sampleTime) {
    Analysis analysis;
    ChannelMeasurements& m = analysis.measured;
    if (!samples.shown) return analysis;
    m.shown = true;
    m.clipped = samples.clipped;
    auto set = [&](Quantity q, Reading reading) { m.readings[static_cast<size_t>(q)] = reading; };
    const std::vector<double>& v = samples.volts;
    const int n = static_cast<int>(v.size());
    if (n == 0) return analysis;  // nothing recorded: every reading "—"

    const auto [lowest, highest] = std::minmax_element(v.begin(), v.end());
    m.maximum = *highest;
    m.minimum = *lowest;
    m.peakToPeak = m.maximum - m.minimum;
    const TopBase levels = FindTopBase(v, m.minimum, m.maximum, samples.countVolts);
    const double amplitude = levels.top - levels.base;

    // The edges, when top and base lie far enough apart to time anything.
    std::vector<Crossing> crossings;
    std::vector<double> rising, falling;
    const bool swings = amplitude > 0 && amplitude >= MIN_SWING_COUNTS * samples.countVolts && sampleTime > 0;
    if (swings) {
        const double mid = (levels.top + levels.base) / 2;
        crossings = FindCrossings(
            v, mid, std::max(HYSTERESIS_SHARE * amplitude, MIN_HYSTERESIS_COUNTS * samples.countVolts));
        for (const Crossing& c : crossings) (c.rising ? rising : falling).push_back(c.time);
    }
    const bool edges = !crossings.empty();
    m.periodic = (rising.size() >= 2 || falling.size() >= 2) && EvenlySpaced(rising) && EvenlySpaced(falling);
    // A single edge or pulse is timed too; many edges at uneven spacing are noise.
    analysis.timed = edges && (m.periodic || (rising.size() <= 1 && falling.size() <= 1));
    for (double t : rising) analysis.risingTimes.push_back(t + samples.first);

    // Frequency and period from the mean spacing of all same-direction crossings.
    int first = 0, end = n;  // the samples mean and RMS cover
    size_t periods = 0;
    if (m.periodic) {
        double span = 0.0;
        size_t intervals = 0;
        for (const std::vector<double>* times : {&rising, &falling}) {
            if (times->size() < 2) continue;
            span += times->back() - times->front();
            intervals += times->size() - 1;
            periods = std::max(periods, times->size() - 1);
        }
        analysis.periodSamples = span / static_cast<double>(intervals);
        m.period = analysis.periodSamples * sampleTime;
        m.frequency = 1.0 / m.period;
        // Whole periods between the first and the last edge of the direction with more of them.
        const std::vector<double>& times = falling.size() > rising.size() ? falling : rising;
        const int firstEdge = static_cast<int>(std::lround(times.front()));
        const int lastEdge = static_cast<int>(std::lround(times.back()));
        if (lastEdge > firstEdge) first = firstEdge, end = lastEdge;
    }
    double sum = 0.0, sumOfSquares = 0.0;
    for (int i = first; i < end; ++i) {
        sum += v[static_cast<size_t>(i)];
        sumOfSquares += v[static_cast<size_t>(i)] * v[static_cast<size_t>(i)];
    }
    m.mean = sum / (end - first);
    m.rms = std::sqrt(sumOfSquares / (end - first));

    // Why a time quantity has no value, if it has none.
    const char* untimed = !edges || !analysis.timed ? NO_VALUE_TEXT : nullptr;
    const char* noPeriod = untimed ? untimed : (m.periodic ? nullptr : BELOW_ONE_PERIOD_TEXT);
    if (noPeriod) {
        set(Quantity::Frequency, Reading::Without(noPeriod));
        set(Quantity::Period, Reading::Without(noPeriod));
    } else {
        Reading frequency = Reading::Of(m.frequency), period = Reading::Of(m.period);
        frequency.fewPeriods = period.fewPeriods = periods < 2;
        set(Quantity::Frequency, frequency);
        set(Quantity::Period, period);
    }

    auto volts = [&](double value) {
        return m.clipped ? Reading::Without(CLIPPED_TEXT) : Reading::Of(value);
    };
    set(Quantity::PeakToPeak, volts(m.peakToPeak));
    set(Quantity::Maximum, volts(m.maximum));
    set(Quantity::Minimum, volts(m.minimum));
    set(Quantity::Mean, volts(m.mean));
    set(Quantity::Rms, volts(m.rms));
    set(Quantity::Amplitude, volts(amplitude));

    // Everything below depends on top and base, which clipping cuts off.
    if (m.clipped) {
        for (Quantity q : {Quantity::RiseTime, Quantity::FallTime, Quantity::PositiveWidth,
                           Quantity::NegativeWidth, Quantity::DutyCycle, Quantity::Overshoot})
            set(q, Reading::Without(CLIPPED_TEXT));
        return analysis;
    }
    if (untimed) {
        for (Quantity q : {Quantity::RiseTime, Quantity::FallTime, Quantity::PositiveWidth,
                           Quantity::NegativeWidth, Quantity::DutyCycle, Quantity::Overshoot})
            set(q, Reading::Without(untimed));
        return analysis;
    }
    set(Quantity::Overshoot, Reading::Of((m.maximum - levels.top) / amplitude * PERCENT));

    // Rise and fall of every edge whole on screen, each searched between its neighbours.
    const double low = levels.base + LOW_REFERENCE * amplitude;
    const double high = levels.base + HIGH_REFERENCE * amplitude;
    std::vector<double> rises, falls, positive, negative;
    for (size_t i = 0; i < crossings.size(); ++i) {
        const Crossing& c = crossings[i];
        const int from = i > 0 ? static_cast<int>(std::floor(crossings[i - 1].time)) : 0;
        const int to = i + 1 < crossings.size() ? static_cast<int>(std::ceil(crossings[i + 1].time)) + 1 : n;
        double start = 0.0, stop = 0.0;
        if (EdgeSpan(v, c, from, std::min(to, n), low, high, start, stop))
            (c.rising ? rises : falls).push_back(stop - start);
        if (i + 1 < crossings.size())
            (c.rising ? positive : negative).push_back(crossings[i + 1].time - c.time);
    }
    set(Quantity::RiseTime,
        rises.empty() ? Reading::Without(NO_VALUE_TEXT) : TimeReading(Mean(rises), sampleTime));
    set(Quantity::FallTime,
        falls.empty() ? Reading::Without(NO_VALUE_TEXT) : TimeReading(Mean(falls), sampleTime));
    const Reading positiveWidth =
        positive.empty() ? Reading::Without(BELOW_ONE_PERIOD_TEXT) : TimeReading(Mean(positive), sampleTime);
    set(Quantity::PositiveWidth, positiveWidth);
    set(Quantity::NegativeWidth,
        negative.empty() ? Reading::Without(BELOW_ONE_PERIOD_TEXT) : TimeReading(Mean(negative), sampleTime));
    if (noPeriod || positive.empty()) {
        set(Quantity::DutyCycle, Reading::Without(BELOW_ONE_PERIOD_TEXT));
    } else if (positiveWidth.kind == Reading::Kind::UpperBound) {
        set(Quantity::DutyCycle, Reading::Below(RESOLVED_SAMPLES / analysis.periodSamples * PERCENT));
    } else {
        set(Quantity::DutyCycle, Reading::Of(Mean(positive) / analysis.periodSamples * PERCENT));
    }
    return analysis;
}

// Delay and phase from A's rising mid-level crossings to B's next ones. Each delay counts as the
// nearer way round A's period (so that jitter about zero does not read as a whole period), their
// mean is the phase, and the delay is that mean taken forward to B's next crossing.
std::array<Reading, PAIR_QUANTITY_COUNT> MeasurePair(const Analysis& a, const Analysis& b,
                                                     double sampleTime) {
    auto both = [](Reading reading) { return std::array<Reading, PAIR_QUANTITY_COUNT>{reading, reading}; };
    if (!a.measured.shown) return both(Reading::Without(NO_CHANNEL_A_TEXT));
    if (!b.measured.shown) return both(Reading::Without(NO_CHANNEL_B_TEXT));
    if (a.measured.clipped || b.measured.clipped) return both(Reading::Without(CLIPPED_TEXT));
    if (!a.timed || !b.timed) return both(Reading::Without(NO_VALUE_TEXT));
    std::vector<double> delays;
    for (double t : a.risingTimes) {
        const auto next = std::lower_bound(b.risingTimes.begin(), b.risingTimes.end(), t);
        if (next != b.risingTimes.end()) delays.push_back(*next - t);
    }
    if (delays.empty()) return both(Reading::Without(NO_VALUE_TEXT));
    const double period = a.periodSamples;
    if (period <= 0) return {Reading::Of(Mean(delays) * sampleTime), Reading::Without(BELOW_ONE_PERIOD_TEXT)};
    for (double& d : delays) {
        d = std::fmod(d, period);
        if (d > period / 2) d -= period;
    }
    const double signedDelay = Mean(delays);
    // B's crossing less than half a sample before A's is the same instant as far as the samples can
    // tell: a delay of nothing, not of a whole period less a hair.
    constexpr double COINCIDENT_SAMPLES = 0.5;
    const double delay =
        signedDelay >= 0 ? signedDelay : signedDelay > -COINCIDENT_SAMPLES ? 0.0 : signedDelay + period;
    return {Reading::Of(delay * sampleTime), Reading::Of(signedDelay / period * FULL_TURN)};
}

std::string FixedText(double value, const char* unit) {
    return FormatF1(value) + unit;
}

}  // namespace

Unit UnitOf(Quantity quantity) {
    switch (quantity) {
        case Quantity::Frequency: return Unit::Hertz;
        case Quantity::Period:
        case Quantity::RiseTime:
        case Quantity::FallTime:
        case Quantity::PositiveWidth:
        case Quantity::NegativeWidth: return Unit::Seconds;
        case Quantity::DutyCycle:
        case Quantity::Overshoot: return Unit::Percent;
        default: return Unit::Volts;
    }
}

Unit UnitOf(PairQuantity quantity) {
    return quantity == PairQuantity::Delay ? Unit::Seconds : Unit::Degrees;
}

// A value so close below a unit's edge that its text would round up to the edge ("1000.00 Hz") is
// the edge itself in the next unit ("1.00 KHz"): a mean of 999.999 Hz reads like a current 1 kHz.
struct UnitEdge {
    double edge, halfStep;  // the edge, and half the last digit shown below it
};
double AtUnitEdge(double value, std::initializer_list<UnitEdge> edges) {
    const double magnitude = std::abs(value);
    for (const UnitEdge& e : edges)
        if (magnitude < e.edge && magnitude >= e.edge - e.halfStep) return std::copysign(e.edge, value);
    return value;
}

std::string UnitText(Unit unit, double value) {
    switch (unit) {
        case Unit::Hertz: return FrequencyText(AtUnitEdge(value, {{1e3, 0.005}, {1e6, 5.0}}));
        case Unit::Seconds: return TimeText(AtUnitEdge(value, {{1e-6, 0.05e-9}, {1e-3, 0.005e-6}, {1.0, 0.005e-3}}));
        case Unit::Volts: return SignedVoltageText(AtUnitEdge(value, {{1.0, 0.05e-3}}));
        case Unit::Percent: return FixedText(value, " %");
        case Unit::Degrees: return FixedText(value, "\u00b0");
    }
    return {};
}

std::string ReadingText(Unit unit, const Reading& reading) {
    switch (reading.kind) {
        case Reading::Kind::Missing: return reading.reason;
        case Reading::Kind::UpperBound: return UPPER_BOUND_PREFIX + UnitText(unit, reading.value);
        case Reading::Kind::Value: break;
    }
    return (reading.fewPeriods ? FEW_PERIODS_PREFIX : "") + UnitText(unit, reading.value);
}

ChannelMeasurements MeasureChannel(const ChannelSweep& channel, double sampleTime) {
    return Analyse(SamplesOf(channel), sampleTime).measured;
}

Measurements Measure(const Sweep& sweep) {
    Measurements measured;
    const Analysis a = Analyse(SamplesOf(sweep.a), sweep.sampleTime);
    const Analysis b = Analyse(SamplesOf(sweep.b), sweep.sampleTime);
    measured.a = a.measured;
    measured.b = b.measured;
    const bool sum = sweep.channelMode == MODE_ADD, difference = sweep.channelMode == MODE_SUB;
    if ((sum || difference) && sweep.a.shown && sweep.b.shown) {
        measured.combined = Analyse(CombinedOf(sweep, difference), sweep.sampleTime).measured;
        measured.combinedCaption = difference ? DIFFERENCE_CAPTION : SUM_CAPTION;
    }
    measured.pair = MeasurePair(a, b, sweep.sampleTime);
    return measured;
}

std::vector<MeasuredColumn> ShownColumns(const Measurements& measured) {
    if (measured.combined.shown) return {{TraceKind::Combined, measured.combinedCaption}};
    std::vector<MeasuredColumn> columns;
    if (measured.a.shown) columns.push_back({TraceKind::A, CHANNEL_A_CAPTION});
    if (measured.b.shown) columns.push_back({TraceKind::B, CHANNEL_B_CAPTION});
    return columns;
}

const ChannelMeasurements& TraceOf(const Measurements& measured, TraceKind kind) {
    switch (kind) {
        case TraceKind::A: return measured.a;
        case TraceKind::B: return measured.b;
        case TraceKind::Combined: break;
    }
    return measured.combined;
}

std::string SignedVoltageText(double volts) {
    const std::string magnitude = VoltageText(std::abs(volts));
    const bool zero = magnitude.find_first_of("123456789") == std::string::npos;
    return volts < 0 && !zero ? "-" + magnitude : magnitude;
}

std::array<std::string, QUANTITY_COUNT> MeasurementTexts(const ChannelMeasurements& measured) {
    std::array<std::string, QUANTITY_COUNT> texts;
    for (size_t q = 0; q < QUANTITY_COUNT; ++q)
        texts[q] = ReadingText(UnitOf(static_cast<Quantity>(q)), measured.readings[q]);
    return texts;
}

std::array<std::string, PAIR_QUANTITY_COUNT> PairTexts(const Measurements& measured) {
    std::array<std::string, PAIR_QUANTITY_COUNT> texts;
    for (size_t q = 0; q < PAIR_QUANTITY_COUNT; ++q)
        texts[q] = ReadingText(UnitOf(static_cast<PairQuantity>(q)), measured.pair[q]);
    return texts;
}

}  // namespace vireo
