// The nine exports of libportlink.so.
#include "portlink.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

#include "DeviceOpen.h"
#include "PortSequences.h"

namespace vireo::portlink {

namespace {

// The system's invalid-handle value: all bits set.
constexpr intptr_t INVALID_HANDLE = -1;

// Handles are numbers handed out here, never reused, as the system hands out its own: a handle that
// was never opened, or is already closed, reaches the absent device instead of freed memory.
class HandleTable {
public:
    intptr_t Add(OpenDevice device) {
        std::lock_guard lock(mutex_);
        intptr_t handle = nextHandle_++;
        devices_.emplace(handle, std::move(device));
        return handle;
    }

    OpenDevice* Find(intptr_t handle) {
        std::lock_guard lock(mutex_);
        auto found = devices_.find(handle);
        return found == devices_.end() ? nullptr : &found->second;
    }

    // The device leaves the table before it is closed, outside the lock.
    std::optional<OpenDevice> Remove(intptr_t handle) {
        std::lock_guard lock(mutex_);
        auto found = devices_.find(handle);
        if (found == devices_.end()) return std::nullopt;
        OpenDevice device = std::move(found->second);
        devices_.erase(found);
        return device;
    }

private:
    std::mutex mutex_;
    std::map<intptr_t, OpenDevice> devices_;
    intptr_t nextHandle_ = 1;
};

// Never destroyed: a device still open at exit may belong to a module whose own statics are already
// gone, so closing it then could crash. The system reclaims it with the process.
HandleTable& Handles() {
    static HandleTable* table = new HandleTable;
    return *table;
}

// Runs one exchange on the device behind `handle`, with the sequence built for that device's type.
template <typename Exchange>
int32_t OnDevice(intptr_t handle, Exchange exchange) {
    if (OpenDevice* device = Handles().Find(handle)) {
        return std::visit([&](auto& open) { return exchange(*open); }, *device);
    }
    AbsentDevice absent;
    return exchange(absent);
}

}  // namespace

}  // namespace vireo::portlink

using namespace vireo::portlink;

// The port base argument is accepted and ignored: the device knows the base it was set up with.

extern "C" {

VIREO_API intptr_t skopenvxd(void) {
    std::optional<OpenDevice> device = OpenPortDevice(std::getenv(PORT_DEVICE_VARIABLE));
    return device ? Handles().Add(std::move(*device)) : INVALID_HANDLE;
}

VIREO_API int32_t skclosehandle(intptr_t handle) {
    return Handles().Remove(handle) ? 1 : 0;
}

VIREO_API int32_t B_command_init(intptr_t handle, int32_t) {
    return OnDevice(handle, [](auto& device) { return CommandInit(device); });
}

VIREO_API int32_t B_command_send(intptr_t handle, int32_t, int32_t value) {
    return OnDevice(handle, [value](auto& device) { return CommandSend(device, value); });
}

VIREO_API int32_t B_command_rcv(intptr_t handle, int32_t) {
    return OnDevice(handle, [](auto& device) { return CommandReceive(device); });
}

VIREO_API int32_t B_command_connect(intptr_t handle, int32_t) {
    return OnDevice(handle, [](auto& device) { return CommandConnect(device); });
}

VIREO_API int32_t B_data_load(intptr_t handle, int32_t, int32_t* buffer) {
    return OnDevice(handle, [buffer](auto& device) { return DataLoadA(device, buffer); });
}

VIREO_API int32_t B_data_load_1(intptr_t handle, int32_t, int32_t* buffer) {
    return OnDevice(handle, [buffer](auto& device) { return DataLoadB(device, buffer); });
}

VIREO_API int32_t B_scroll_data_load(intptr_t handle, int32_t, int32_t* buffer) {
    return OnDevice(handle, [buffer](auto& device) { return ScrollDataLoad(device, buffer); });
}

}  // extern "C"
