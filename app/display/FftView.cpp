/*
 * Runs a channel's spectrum in three steps through the shared fft arrays: magnified overview
 * samples are scaled to about -1..1, the library transforms them, and the folded levels go into
 * the main segment of the channel's corrected copy. Both channels use the same arrays, so one must
 * finish all three steps before the other starts. The display buffer must be filled beforehand,
 * and the next CorrectSamples overwrites the levels.
 */
#include "FftView.h"

#include <cmath>

#include "SampleConversion.h"
#include "acquisition/InstrumentState.h"
#include "acquisition/Rounding.h"
#include "common/LibraryBinding.h"

namespace vireo {

FftArrays fft;

namespace {

constexpr const char* FFT_LIBRARY = "libfftcalc.so";

BoundFunction<int32_t(int32_t, int32_t, const double*, const double*, double*, double*)>& FftDouble() {
    static BoundLibrary library(FFT_LIBRARY);
    static BoundFunction<int32_t(int32_t, int32_t, const double*, const double*, double*, double*)> function(
        library, "fft_double");
    return function;
}

void PrepareInput(const DisplayBuffer& display) {
    for (int k = 0; k < FFT_POINTS; ++k) {
        // Level 127 becomes 0, 255 becomes 1.0 and 0 becomes about -0.99.
        fft.fftInRe[k] = (display[k] - 127) / 128.0;
        fft.fftInIm[k] = 0.0;
    }
}

void StoreSpectrum(RawBuffer& working) {
    for (int k = 0; k < FFT_POINTS; ++k) {
        fft.fftOutIm[k] = std::fabs(fft.fftOutIm[k]);
        fft.fftOutRe[k] = std::fabs(fft.fftOutRe[k]);
    }
    // Fold each bin with its mirror; entry 256 is never written by the transform, so bin 0 gains
    // nothing, and bin 128 is its own mirror and stays as it is.
    for (int k = 0; k < SPECTRUM_LAST_BIN; ++k) {
        fft.fftOutIm[k] = fft.fftOutIm[FFT_POINTS - k] + fft.fftOutIm[k];
        fft.fftOutRe[k] = fft.fftOutRe[FFT_POINTS - k] + fft.fftOutRe[k];
    }
    for (int b = 0; b < SPECTRUM_LEVELS; ++b) {
        int32_t j = SpectrumBin(b);
        // A full-screen sine lying wholly in Im on one bin gives 128, then 256 after the fold, and
        // 512 x 0.3522 rounds to level 180.
        working[MAIN_SEGMENT + b] = RoundToInt(SPECTRUM_SCALE * (2 * fft.fftOutRe[j] + 2 * fft.fftOutIm[j]));
    }
}

bool Transform() {
    auto& function = FftDouble();
    if (!function.Bound()) return false;
    // The leading 0 is the fallback result for Call, not a library argument. The result is stored
    // but not tested, so true means only that the library was bound.
    state.lastResult = function.Call(0, FFT_POINTS, 0, fft.fftInRe.data(), fft.fftInIm.data(),
                                     fft.fftOutRe.data(), fft.fftOutIm.data());
    return true;
}

}  // namespace

// Spreads 126 levels over bins 0..128, so three bins are skipped: level 62 shows bin 63 (63.488)
// and level 63 shows bin 65 (64.512).
int32_t SpectrumBin(int32_t level) { return RoundToInt(level * 128.0 / 125.0); }

void PrepareSpectrumInputA() { PrepareInput(state.displayA); }
void PrepareSpectrumInputB() { PrepareInput(state.displayB); }
void StoreSpectrumA() { StoreSpectrum(correctedA); }
void StoreSpectrumB() { StoreSpectrum(correctedB); }

bool ComputeSpectrumA() {
    PrepareSpectrumInputA();
    if (!Transform()) return false;
    StoreSpectrumA();
    return true;
}

bool ComputeSpectrumB() {
    PrepareSpectrumInputB();
    if (!Transform()) return false;
    StoreSpectrumB();
    return true;
}

}  // namespace vireo
