/*
 * Forwards the capture call to a library function bound by name, with 1 as the result when binding
 * fails.
 */
#include "ClipGrab.h"

#include "common/LibraryBinding.h"

namespace vireo::clipgrab {

namespace {

constexpr int32_t DONE = 1;

BoundFunction<int32_t(void*, const GraphRecord*)>& Bound_save_clip_board() {
    // Built before the function object, which is constructed from it.
    static BoundLibrary library(LIBRARY_NAME);
    static BoundFunction<int32_t(void*, const GraphRecord*)> function(library, "save_clip_board");
    return function;
}

}  // namespace

int32_t save_clip_board(void* window, const GraphRecord* rectangle) {
    return Bound_save_clip_board().Call(DONE, window, rectangle);
}

}  // namespace vireo::clipgrab
