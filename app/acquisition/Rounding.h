// The program's one rounding rule: to the nearest integer, ties to even.
#pragma once

#include <cstdint>

namespace vireo {

// Rounds to the nearest 32-bit integer, ties to even; values beyond the 32-bit range saturate and
// NaN gives 0.
int32_t RoundToInt(double value);

}  // namespace vireo
