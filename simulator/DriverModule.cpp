// The exports of libvireosim.so: the driver-module interface, the control function and the
// statistics query.
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "Options.h"
#include "SimulatedInstrument.h"
#include "vireosim.h"

namespace vireo::sim {

namespace {

// The open instruments, oldest first, for the control function and the statistics.
struct OpenInstruments {
    std::mutex mutex;
    std::vector<SimulatedInstrument*> list;
};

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
    auto* instrument = new SimulatedInstrument;
    instrument->Apply(*parsed);
    OpenInstruments& open = Instruments();
    std::lock_guard lock(open.mutex);
    open.list.push_back(instrument);
    return instrument;
}

VIREO_API int32_t pio_device_io_control(void* device, uint32_t code, const void* in, uint32_t inSize,
                                        void* out, uint32_t outSize, uint32_t* returned) {
    if (!device) {
        if (returned) *returned = 0;
        return 0;
    }
    return static_cast<SimulatedInstrument*>(device)->IoControl(code, in, inSize, out, outSize, returned);
}

VIREO_API void pio_close(void* device) {
    if (!device) return;
    auto* instrument = static_cast<SimulatedInstrument*>(device);
    OpenInstruments& open = Instruments();
    {
        std::lock_guard lock(open.mutex);
        std::erase(open.list, instrument);
    }
    delete instrument;
}

VIREO_API int32_t vireosim_control(const char* command) {
    std::string error;
    std::optional<OptionList> parsed = ParseOptions(command ? command : "", error);
    if (!parsed) return -1;
    OpenInstruments& open = Instruments();
    std::lock_guard lock(open.mutex);
    for (SimulatedInstrument* instrument : open.list) instrument->Apply(*parsed);
    return static_cast<int32_t>(open.list.size());
}

VIREO_API double vireosim_statistic(const char* name) {
    OpenInstruments& open = Instruments();
    std::lock_guard lock(open.mutex);
    if (!name || open.list.empty()) return std::nan("");
    return open.list.back()->Statistic(name).value_or(std::nan(""));
}

}  // extern "C"
