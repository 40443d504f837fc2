#include "Rounding.h"

#include <cmath>
#include <limits>

namespace vireo {

int32_t RoundToInt(double value) {
    if (std::isnan(value)) return 0;
    // nearbyint honours the current rounding mode, which the program never changes from
    // round-to-nearest-even; compute the tie rule explicitly so it cannot depend on it.
    double floorValue = std::floor(value);
    double fraction = value - floorValue;
    double rounded = floorValue;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floorValue, 2.0) != 0.0)) rounded += 1.0;
    if (rounded >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (rounded <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(rounded);
}

}  // namespace vireo
