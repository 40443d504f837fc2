// Driver calls recorded through the forwarding driver module, and their replay into a fresh
// device: the simulator is deterministic, so the same requests from a fresh open walk it through
// the same states. The capture benchmarks measure their bare driver calls this way.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "piodriver.h"

namespace vireo::bench {

struct Replay {
    std::vector<uint32_t> warmUp;    // (code, offset, value) triples from the open to the cycle
    std::vector<uint32_t> requests;  // the triples of the cycle replayed
};

// Every request the forwarder has recorded, as (code, offset, value) triples.
inline std::vector<uint32_t> Take(int32_t (*take)(uint32_t*, int32_t)) {
    std::vector<uint32_t> triples(static_cast<size_t>(take(nullptr, 0)) * 3);
    take(triples.data(), static_cast<int32_t>(triples.size() / 3));
    return triples;
}

inline void Play(const std::vector<uint32_t>& triples, pio_device_io_control_fn control, void* device) {
    for (size_t i = 0; i < triples.size(); i += 3) {
        uint32_t returned = 0;
        if (triples[i] == IOCTL_PORT_WRITE_BYTE) {
            PortWriteRequest request{triples[i + 1], static_cast<uint8_t>(triples[i + 2])};
            control(device, IOCTL_PORT_WRITE_BYTE, &request, sizeof request, nullptr, 0, &returned);
        } else {
            PortReadRequest request{triples[i + 1]};
            uint8_t reply = 0;
            control(device, IOCTL_PORT_READ_BYTE, &request, sizeof request, &reply, 1, &returned);
            benchmark::DoNotOptimize(reply);
        }
    }
}

}  // namespace vireo::bench
