// The amplitude spectrum of a channel: 256 points of the overview segment through the FFT library,
// folded, scaled to the screen and reduced to 126 display levels in entries 500..625 of the
// channel's working copy.
#pragma once

#include <array>
#include <cstdint>
#include <numbers>

namespace vireo {

inline constexpr int FFT_POINTS = 256;
inline constexpr int FFT_ARRAY_SIZE = 1001;
inline constexpr int SPECTRUM_LEVELS = 126;
inline constexpr int SPECTRUM_LAST_BIN = 128;
inline constexpr int32_t FFT_MAIN_ZOOM_TENTHS = 40;  // 126 levels stretched by four across the screen

// The transform is unnormalised: a sine of amplitude 1 (a full screen, +-128 counts) puts N/2 into
// its bin, the fold doubles that, and |Re| + |Im| is up to sqrt(2) times the magnitude, so its level
// 2 x (|Re| + |Im|) reaches 2 x 2 x sqrt(2) x N/2. The levels are scaled so that this peak, whatever
// the sine's phase, lies on the top line of the screen and no higher.
inline constexpr int32_t SPECTRUM_TOP_LEVEL = 255;
inline constexpr double FULL_SCREEN_SINE_LEVEL = 2.0 * 2.0 * std::numbers::sqrt2 * (FFT_POINTS / 2);
inline constexpr double SPECTRUM_SCALE = SPECTRUM_TOP_LEVEL / FULL_SCREEN_SINE_LEVEL;

struct FftArrays {
    std::array<double, FFT_ARRAY_SIZE> fftInRe{}, fftInIm{}, fftOutRe{}, fftOutIm{};
};
extern FftArrays fft;

void PrepareSpectrumInputA();
void PrepareSpectrumInputB();
void StoreSpectrumA();
void StoreSpectrumB();

// Prepare, transform and store for one channel; false when the FFT library cannot be bound (the
// user has been told once).
bool ComputeSpectrumA();
bool ComputeSpectrumB();

// The bin that display level b shows: round(b * 128 / 125), ties to even.
int32_t SpectrumBin(int32_t level);

}  // namespace vireo
