// From captured samples to display buffers: position correction, magnification of the overview and
// main segments, and the combinations of the two channels. The captured (or loaded) samples are
// never changed: the correction goes to working copies, so every refresh of the same data shows
// the same picture.
#pragma once

#include <cstdint>

#include "acquisition/InstrumentState.h"

namespace vireo {

inline constexpr int MAIN_SEGMENT = 500;       // first entry of the main segment
inline constexpr int CORRECTED_ENTRIES = 1000;  // entries the correction touches
inline constexpr int32_t CORRECTION_LIMIT = 256;

// The working copies the display is built from: the corrected samples, and in the FFT view the
// spectrum in entries 500..625.
extern RawBuffer correctedA, correctedB;

// One corrected sample: the ground level at the position, or the sample scaled by the position.
int32_t CorrectSample(int32_t raw, int32_t position, int32_t ground);

// Copies both raw buffers into the working copies and corrects entries 0..999 (A, then B).
void CorrectSamples();

// Magnifies the main segment of a channel with mainGraph, and its overview segment with `record`.
void MagnifyMainA();
void MagnifyMainB();
void MagnifyOverviewA(const GraphRecord& record);
void MagnifyOverviewB(const GraphRecord& record);

}  // namespace vireo
