/*
 * Provides the two stages between captured samples and traces: CorrectSamples fills the corrected
 * copies, and the Magnify functions fill the display buffers from them through graph_copy.
 * CorrectSamples therefore has to run first in a refresh. In the FFT view the spectrum is written
 * over part of the corrected main segment between the two stages.
 */
#include "SampleConversion.h"

#include <algorithm>
#include <cstdint>

#include "PlotDraw.h"
#include "acquisition/Rounding.h"
#include "measure/Averaging.h"

namespace vireo {

RawBuffer correctedA{}, correctedB{};

namespace {

constexpr int64_t CORRECTION_SCALE = 10000;

void Correct(const RawBuffer& raw, RawBuffer& corrected, int32_t position, int32_t ground) {
    // The whole buffer is copied first, so any entries past CORRECTED_ENTRIES keep their raw
    // values.
    corrected = raw;
    for (int i = 0; i < CORRECTED_ENTRIES; ++i) corrected[i] = CorrectSample(raw[i], position, ground);
}

}  // namespace

int32_t CorrectSample(int32_t raw, int32_t position, int32_t ground) {
    // A grounded channel returns the position itself, before the clamp below.
    if (ground == 1) return position;
    // Position 100 and raw 150 give 10200 x 150 / 10000 = 153. The product is formed in 64 bits,
    // so large inputs do not overflow an int32_t.
    int64_t product = (2 * static_cast<int64_t>(position) + CORRECTION_SCALE) * raw;
    int32_t value = RoundToInt(static_cast<double>(product) / static_cast<double>(CORRECTION_SCALE));
    return std::clamp(value, 0, CORRECTION_LIMIT);
}

void CorrectSamples() {
    // The running average, when averaging is on and stands for these samples; else the samples.
    const bool averaged = averaging.Active(state);
    Correct(averaged ? averaging.Rounded(0) : state.rawSamplesA, correctedA, state.positionA, state.groundA);
    Correct(averaged ? averaging.Rounded(1) : state.rawSamplesB, correctedB, state.positionB, state.groundB);
}

void MagnifyMainA() {
    // Uses the zoom held in mainGraph, so the FFT view sets zoomTenths before calling this.
    state.lastResult = plotdraw::graph_copy(&state.mainGraph, &state.displayA[MAIN_SEGMENT], &correctedA[MAIN_SEGMENT]);
}
void MagnifyMainB() {
    state.lastResult = plotdraw::graph_copy(&state.mainGraph, &state.displayB[MAIN_SEGMENT], &correctedB[MAIN_SEGMENT]);
}
void MagnifyOverviewA(const GraphRecord& record) {
    state.lastResult = plotdraw::graph_copy(&record, &state.displayA[0], &correctedA[0]);
}
void MagnifyOverviewB(const GraphRecord& record) {
    state.lastResult = plotdraw::graph_copy(&record, &state.displayB[0], &correctedB[0]);
}

}  // namespace vireo
