// The splash window's countdown caption.
#pragma once

#include <string>

namespace vireo {

inline constexpr const char* SPLASH_CAPTION = "PC BASED DIGITAL STORAGE OSCILLOSCOPE VIREO      ";
inline constexpr int SPLASH_TICKS = 10;         // ticks until the splash closes itself
inline constexpr int SPLASH_TICK_MS = 500;

// The caption after `ticks` ticks: the created caption followed by "-9", "-8", ... "-0".
std::string SplashCaption(int ticks);

}  // namespace vireo
