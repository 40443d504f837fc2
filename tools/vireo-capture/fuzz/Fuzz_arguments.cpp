// vireo-capture's command line under libFuzzer: the input is the arguments, separated by NUL bytes.
// Whatever they are, the parser either fills the options or names what is wrong, and what it
// fills is within the lists the instrument takes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "CaptureOptions.h"
#include "acquisition/InstrumentState.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> arguments(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            arguments.emplace_back();
        else
            arguments.back().push_back(static_cast<char>(data[i]));
    }
    vireo::capture::CaptureOptions options;
    std::string error;
    if (!vireo::capture::ParseCommandLine(arguments, options, error)) {
        Require(!error.empty());
        return 0;
    }
    if (options.timebase) Require(*options.timebase >= 0 && *options.timebase < vireo::TIMEBASE_COUNT);
    for (const auto& channel : options.channels) {
        if (channel.voltsDiv) Require(*channel.voltsDiv >= 0 && *channel.voltsDiv < vireo::VOLTS_DIV_COUNT);
        if (channel.position) Require(*channel.position >= 0 && *channel.position <= vireo::MAX_LEVEL);
    }
    if (options.triggerLevel)
        Require(*options.triggerLevel >= 0 && *options.triggerLevel <= vireo::MAX_LEVEL);
    if (!options.help && !options.version) {
        Require(options.until != vireo::capture::Until::Unset);
        Require(!options.outputs.empty() || options.measure);
    }
    return 0;
}
