/* fftcalc: the forward, unnormalised complex DFT that the FFT view uses. */
#ifndef VIREO_FFTCALC_H
#define VIREO_FFTCALC_H

#include <stdint.h>

#include "vireo_api.h"

VIREO_EXTERN_C_BEGIN

/* Transforms count points of (inRe, inIm) into (outRe, outIm); writes only entries 0..count-1. */
VIREO_API int32_t fft_double(int32_t count, int32_t flag, const double *inRe, const double *inIm,
                             double *outRe, double *outIm);

VIREO_EXTERN_C_END

#endif
