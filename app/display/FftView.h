// The amplitude spectrum of a channel: 256 points of the overview segment through the FFT library,
// folded and reduced to 126 display levels in entries 500..625 of the channel's working copy.
#pragma once

#include <array>
#include <cstdint>

namespace vireo {

inline constexpr int FFT_POINTS = 256;
inline constexpr int FFT_ARRAY_SIZE = 1001;
inline constexpr int SPECTRUM_LEVELS = 126;
inline constexpr int SPECTRUM_LAST_BIN = 128;
inline constexpr int32_t FFT_MAIN_ZOOM_TENTHS = 40;  // 126 levels stretched by four across the screen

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
