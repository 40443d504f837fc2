#include "PortLink.h"

#include "common/LibraryBinding.h"

namespace vireo::portlink {

namespace {

BoundLibrary& Library() {
    static BoundLibrary library(LIBRARY_NAME);
    return library;
}

// One bound function per export, created on first use.
#define VIREO_PORTLINK_FUNCTION(name, signature)                    \
    BoundFunction<signature>& Bound_##name() {                      \
        static BoundFunction<signature> function(Library(), #name); \
        return function;                                            \
    }

VIREO_PORTLINK_FUNCTION(skopenvxd, intptr_t())
VIREO_PORTLINK_FUNCTION(skclosehandle, int32_t(intptr_t))
VIREO_PORTLINK_FUNCTION(B_command_init, int32_t(intptr_t, int32_t))
VIREO_PORTLINK_FUNCTION(B_command_send, int32_t(intptr_t, int32_t, int32_t))
VIREO_PORTLINK_FUNCTION(B_command_rcv, int32_t(intptr_t, int32_t))
VIREO_PORTLINK_FUNCTION(B_command_connect, int32_t(intptr_t, int32_t))
VIREO_PORTLINK_FUNCTION(B_data_load, int32_t(intptr_t, int32_t, int32_t*))
VIREO_PORTLINK_FUNCTION(B_data_load_1, int32_t(intptr_t, int32_t, int32_t*))
VIREO_PORTLINK_FUNCTION(B_scroll_data_load, int32_t(intptr_t, int32_t, int32_t*))

#undef VIREO_PORTLINK_FUNCTION

}  // namespace

intptr_t skopenvxd() { return Bound_skopenvxd().Call(INVALID_HANDLE); }
int32_t skclosehandle(intptr_t handle) { return Bound_skclosehandle().Call(0, handle); }
int32_t B_command_init(intptr_t handle, int32_t port) { return Bound_B_command_init().Call(0, handle, port); }
int32_t B_command_send(intptr_t handle, int32_t port, int32_t value) {
    return Bound_B_command_send().Call(1, handle, port, value);
}
int32_t B_command_rcv(intptr_t handle, int32_t port) { return Bound_B_command_rcv().Call(0, handle, port); }
int32_t B_command_connect(intptr_t handle, int32_t port) {
    return Bound_B_command_connect().Call(0, handle, port);
}
int32_t B_data_load(intptr_t handle, int32_t port, int32_t* buffer) {
    return Bound_B_data_load().Call(1, handle, port, buffer);
}
int32_t B_data_load_1(intptr_t handle, int32_t port, int32_t* buffer) {
    return Bound_B_data_load_1().Call(1, handle, port, buffer);
}
int32_t B_scroll_data_load(intptr_t handle, int32_t port, int32_t* buffer) {
    return Bound_B_scroll_data_load().Call(1, handle, port, buffer);
}

}  // namespace vireo::portlink
