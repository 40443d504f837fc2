/* clipgrab: a picture of the program's two windows put on the system clipboard. */
#ifndef VIREO_CLIPGRAB_H
#define VIREO_CLIPGRAB_H

#include <stdint.h>

#include "graphrecord.h"
#include "vireo_api.h"

VIREO_EXTERN_C_BEGIN

/* window: the main window's QWidget* as an opaque pointer; only the first six fields of rectangle
 * are read. Returns 1. */
VIREO_API int32_t save_clip_board(void *window, const GraphRecord *rectangle);

VIREO_EXTERN_C_END

#endif
