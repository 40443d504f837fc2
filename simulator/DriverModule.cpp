// The exports of libvireosim.so: the driver-module interface, the control function and the
// statistics query. Each open unit also listens on its control channel.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "ControlChannel.h"
#include "Options.h"
#include "SimulatedInstrument.h"
#include "vireosim.h"

namespace vireo::sim {

namespace {

// VIREO_SIM_CONTROL=off opens units without a control channel.
constexpr const char* CONTROL_VARIABLE = "VIREO_SIM_CONTROL";

struct OpenUnit {
    SimulatedInstrument instrument;
    std::unique_ptr<ControlChannel> channel;  // declared after the unit, so it stops first
};

// The open instruments, oldest first, for the control function and the statistics.
struct OpenInstruments {
    std::mutex mutex;
    std::vector<OpenUnit*> list;
};

bool ControlChannelWanted() {
    const char* setting = std::getenv(CONTROL_VARIABLE);
    return !setting || std::string_view(setting) != "off";
}

// Units are numbered in the order this process opens them, for their socket names.
std::atomic<int> unitsOpened{0};

// Only opening, closing, control and statistics touch the list; port requests go straight to their
// unit, so a device the port link still holds at exit never meets the destroyed list.
OpenInstruments& Instruments() {
    static OpenInstruments instruments;
    return instruments;
}

}  // namespace

}  // namespace vireo::sim

using namespace vireo::sim;

extern "C" {

VIREO_API void* pio_open(const char* options) {
    std::string error;
    std::optional<OptionList> parsed = ParseOptions(options ? options : "", error);
    if (!parsed) {
        // The port link can only report "cannot be opened"; say which option was wrong.
        std::fprintf(stderr, "vireosim: %s\n", error.c_str());
        return nullptr;
    }
    auto* unit = new OpenUnit;
    unit->instrument.Apply(*parsed);
    if (ControlChannelWanted()) {
        unit->channel = ControlChannel::Open(unit->instrument, ++unitsOpened, error);
        // The unit works without its control channel; only the bench cannot reach it.
        if (!unit->channel) std::fprintf(stderr, "vireosim: no control channel: %s\n", error.c_str());
    }
    OpenInstruments& open = Instruments();
    std::lock_guard lock(open.mutex);
    open.list.push_back(unit);
    return unit;
}

VIREO_API int32_t pio_device_io_control(void* device, uint32_t code, const void* in, uint32_t inSize,
                                        void* out, uint32_t outSize, uint32_t* returned) {
    if (!device) {
        if (returned) *returned = 0;
        return 0;
    }
    return static_cast<OpenUnit*>(device)->instrument.IoControl(code, in, inSize, out, outSize, returned);
}

VIREO_API void pio_close(void* device) {
    if (!device) return;
    auto* unit = static_cast<OpenUnit*>(device);
    OpenInstruments& open = Instruments();
    {
        std::lock_guard lock(open.mutex);
        std::erase(open.list, unit);
    }
    delete unit;
}

VIREO_API int32_t vireosim_control(const char* command) {
    std::string error;
    std::optional<OptionList> parsed = ParseOptions(command ? command : "", error);
    if (!parsed) return -1;
    OpenInstruments& open = Instruments();
    std::lock_guard lock(open.mutex);
    for (OpenUnit* unit : open.list) unit->instrument.Apply(*parsed);
    return static_cast<int32_t>(open.list.size());
}

VIREO_API double vireosim_statistic(const char* name) {
    OpenInstruments& open = Instruments();
    std::lock_guard lock(open.mutex);
    if (!name || open.list.empty()) return std::nan("");
    return open.list.back()->instrument.Statistic(name).value_or(std::nan(""));
}

}  // extern "C"
