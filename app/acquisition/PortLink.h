// The port link library, bound by name on the first call. Each function carries the export's name
// and contract; when the library or the function cannot be bound (said once in a message), a call
// does what a call on an absent device does: sends and loads return 1 and touch nothing, the init,
// close, status and identification reads return 0, and opening returns the invalid handle -1.
#pragma once

#include <cstdint>

namespace vireo::portlink {

inline constexpr const char* LIBRARY_NAME = "libportlink.so";
inline constexpr intptr_t INVALID_HANDLE = -1;

intptr_t skopenvxd();
int32_t skclosehandle(intptr_t handle);
int32_t B_command_init(intptr_t handle, int32_t port);
int32_t B_command_send(intptr_t handle, int32_t port, int32_t value);
int32_t B_command_rcv(intptr_t handle, int32_t port);
int32_t B_command_connect(intptr_t handle, int32_t port);
int32_t B_data_load(intptr_t handle, int32_t port, int32_t* buffer);
int32_t B_data_load_1(intptr_t handle, int32_t port, int32_t* buffer);
int32_t B_scroll_data_load(intptr_t handle, int32_t port, int32_t* buffer);

}  // namespace vireo::portlink
