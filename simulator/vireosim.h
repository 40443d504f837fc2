/* libvireosim.so: the simulated instrument, a driver module (piodriver.h) that the port link opens
 * for VIREO_PORT_DEVICE=sim[:OPTIONS]. Besides the driver-module functions it offers a control
 * function and a statistics query; reach them by dlopen-ing the same libvireosim.so that the port
 * link loaded (from the folder of libportlink.so), which gives the same loaded instance. */
#ifndef VIREO_VIREOSIM_H
#define VIREO_VIREOSIM_H

#include <stdint.h>

#include "piodriver.h"
#include "vireo_api.h"

VIREO_EXTERN_C_BEGIN

/* Applies `command`, in the syntax of the options (simulator/README.md), to every open simulated
 * instrument. Returns how many it reached (0 when none is open), or -1 when the command is wrong,
 * in which case nothing changes. */
VIREO_API int32_t vireosim_control(const char* command);
typedef int32_t (*vireosim_control_fn)(const char* command);

/* A counter or clock of the most recently opened instrument that is still open ("roll_samples",
 * "captures", ...; the README lists them). NaN for an unknown name or when none is open. */
VIREO_API double vireosim_statistic(const char* name);
typedef double (*vireosim_statistic_fn)(const char* name);

VIREO_EXTERN_C_END

#endif
