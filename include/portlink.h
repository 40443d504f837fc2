/* portlink: every byte-level exchange with the adapter on the parallel port.
 * The port argument is accepted for compatibility and ignored; the driver knows the port base. */
#ifndef VIREO_PORTLINK_H
#define VIREO_PORTLINK_H

#include <stdint.h>

#include "vireo_api.h"

VIREO_EXTERN_C_BEGIN

/* Number of samples in one block of a channel. */
#define PORTLINK_BLOCK_SAMPLES 1105

VIREO_API intptr_t skopenvxd(void); /* -1 (all bits set) when the device cannot be opened */
VIREO_API int32_t skclosehandle(intptr_t handle);
VIREO_API int32_t B_command_init(intptr_t handle, int32_t port);
VIREO_API int32_t B_command_send(intptr_t handle, int32_t port, int32_t value);
VIREO_API int32_t B_command_rcv(intptr_t handle, int32_t port);
VIREO_API int32_t B_command_connect(intptr_t handle, int32_t port);
VIREO_API int32_t B_data_load(intptr_t handle, int32_t port, int32_t *buffer);
VIREO_API int32_t B_data_load_1(intptr_t handle, int32_t port, int32_t *buffer);
VIREO_API int32_t B_scroll_data_load(intptr_t handle, int32_t port, int32_t *buffer);

VIREO_EXTERN_C_END

#endif
