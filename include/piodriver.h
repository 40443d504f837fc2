/* The port I/O driver interface that portlink speaks: a driver module (the simulated instrument,
 * test recorders, other instruments) exports these three functions. */
#ifndef VIREO_PIODRIVER_H
#define VIREO_PIODRIVER_H

#include <stdint.h>

#include "vireo_api.h"

VIREO_EXTERN_C_BEGIN

#define IOCTL_PORT_WRITE_BYTE 0x9C402443u
#define IOCTL_PORT_READ_BYTE 0x9C402403u

/* Register offsets from the port base. */
#define PIO_DATA_REG 0u
#define PIO_CONTROL_REG 2u
#define PIO_ECR_REG 0x402u
/* The parallel port base the driver is configured with (LPT1). */
#define PIO_PORT_BASE 0x378u

/* Request records, packed as the driver reads them: 5 bytes and 4 bytes, little-endian offsets. */
#pragma pack(push, 1)
typedef struct PortWriteRequest {
    uint32_t offset;
    uint8_t value;
} PortWriteRequest;
typedef struct PortReadRequest {
    uint32_t offset;
} PortReadRequest;
#pragma pack(pop)

typedef void *(*pio_open_fn)(const char *options);
typedef int32_t (*pio_device_io_control_fn)(void *device, uint32_t code, const void *in, uint32_t inSize,
                                            void *out, uint32_t outSize, uint32_t *returned);
typedef void (*pio_close_fn)(void *device);

/* NULL: the device cannot be opened. */
VIREO_API void *pio_open(const char *options);
/* Nonzero: success. */
VIREO_API int32_t pio_device_io_control(void *device, uint32_t code, const void *in, uint32_t inSize,
                                        void *out, uint32_t outSize, uint32_t *returned);
VIREO_API void pio_close(void *device);

VIREO_EXTERN_C_END

#endif
