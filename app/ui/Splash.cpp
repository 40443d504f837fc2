#include "Splash.h"

#include <algorithm>

namespace vireo {

std::string SplashCaption(int ticks) {
    std::string caption = SPLASH_CAPTION;
    // The countdown stops at the tenth tick, when the splash closes itself.
    const int shown = std::clamp(ticks, 0, SPLASH_TICKS);
    for (int tick = 1; tick <= shown; ++tick) caption += "-" + std::to_string(SPLASH_TICKS - tick);
    return caption;
}

}  // namespace vireo
