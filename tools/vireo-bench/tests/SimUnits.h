// Simulated instruments opened in the test program itself, straight through the driver-module
// interface of libvireosim.so, each listening on its control channel.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "piodriver.h"

namespace vireo::simbench::test {

class SimUnit {
public:
    explicit SimUnit(const std::string& options = "ideal") {
        void* module = Module();
        if (!module) return;
        close_ = reinterpret_cast<pio_close_fn>(dlsym(module, "pio_close"));
        device_ = reinterpret_cast<pio_open_fn>(dlsym(module, "pio_open"))(options.c_str());
        EXPECT_NE(device_, nullptr) << options;
    }
    ~SimUnit() { Close(); }
    SimUnit(const SimUnit&) = delete;
    SimUnit& operator=(const SimUnit&) = delete;

    // The loaded module, kept for the whole test program.
    static void* Module() {
        static void* module = dlopen(VIREOSIM_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!module) ADD_FAILURE() << "cannot load " << VIREOSIM_PATH << ": " << dlerror();
        return module;
    }

    void Close() {
        if (device_) close_(device_);
        device_ = nullptr;
    }

private:
    pio_close_fn close_ = nullptr;
    void* device_ = nullptr;
};

}  // namespace vireo::simbench::test
