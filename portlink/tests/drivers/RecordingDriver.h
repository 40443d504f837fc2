/* A driver module that records every request portlink makes, so the tests can pin each register
 * sequence. State is per process: the test and portlink share the one loaded copy of the module. */
#ifndef VIREO_RECORDING_DRIVER_H
#define VIREO_RECORDING_DRIVER_H

#include <stddef.h>
#include <stdint.h>

#include "vireo_api.h"

VIREO_EXTERN_C_BEGIN

typedef struct RecordedRequest {
    uint32_t code;
    uint32_t inSize;
    uint32_t outSize;
    uint32_t offset; /* decoded byte by byte from the request record, little-endian */
    int32_t value;   /* the byte written, or the byte replied to a read */
} RecordedRequest;

/* pio_open refuses with this option, to stand for a device that cannot be opened. */
#define RECORDER_REFUSE_OPTION "refuse"

/* Forgets the requests, the options and the replies, and stops failing. */
VIREO_API void recorder_reset(void);
VIREO_API size_t recorder_count(void);
VIREO_API const RecordedRequest* recorder_requests(void);
/* The options of the last pio_open; NULL when it was given none. */
VIREO_API const char* recorder_options(void);
/* Reads reply replies[k % count] for the k-th read since the reset; without replies, (k + 1) & 0xFF. */
VIREO_API void recorder_set_replies(const uint8_t* replies, size_t count);
/* Nonzero: every request fails, though reads still fill the reply byte with garbage. */
VIREO_API void recorder_set_failing(int32_t failing);

VIREO_EXTERN_C_END

#endif
