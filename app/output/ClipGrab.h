// The capture library, bound by name on the first call. When it cannot be bound (said once in a
// message) the call captures nothing, leaves the clipboard alone and returns 1.
#pragma once

#include <cstdint>

#include "graphrecord.h"

namespace vireo::clipgrab {

inline constexpr const char* LIBRARY_NAME = "libclipgrab.so";

// window: the main window (its QWidget*); only the first six fields of rectangle are read.
int32_t save_clip_board(void* window, const GraphRecord* rectangle);

}  // namespace vireo::clipgrab
