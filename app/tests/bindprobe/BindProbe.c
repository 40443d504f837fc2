/* A library with one export, for the binding tests. */
#include <stdint.h>

#include "vireo_api.h"

VIREO_API int32_t probe_add(int32_t a, int32_t b) { return a + b; }

int32_t probe_hidden(void) { return 7; }
