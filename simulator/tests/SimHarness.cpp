/*
 * Plays the PC's side of the handshake, so that tests can run a simulated unit pass by pass and
 * look at the blocks it delivers. A port object opens one unit with the given options and closes
 * it at the end of its scope. The scripted PC polls the status, replies from the answers the test
 * has set and keeps every block; the restart flag, the channel turn and the count of passes
 * without data carry over between passes. Tests choose channel and answers first, run one pass for
 * the settings and then tick. Control and statistics go directly to the loaded module.
 */
#include "SimHarness.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace vireo::sim::test {

namespace {

constexpr int STATUS_POLLS = 4;
constexpr int AUTO_FORCE_AFTER_PASSES = 4;
// The cap only has to lie above the limit for forcing: a long wait then stays due for a forced
// capture without the count growing on.
constexpr int MAX_CYCLES_WITHOUT_DATA = 10;

}  // namespace

SimModule& SimModule::Get() {
    static SimModule module;
    return module;
}

// Kept loaded for the whole run, so that the module's state outlives each port link close.
SimModule::SimModule() {
    void* library = dlopen(VIREOSIM_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        ADD_FAILURE() << "cannot load " << VIREOSIM_PATH << ": " << dlerror();
        return;
    }
    control_ = reinterpret_cast<vireosim_control_fn>(dlsym(library, "vireosim_control"));
    statistic_ = reinterpret_cast<vireosim_statistic_fn>(dlsym(library, "vireosim_statistic"));
}

SimPort::SimPort(const std::string& options) {
    // Loads the module before the port link opens a unit in it, so its statistics can still be
    // read after the port is closed.
    SimModule::Get();
    std::string device = "sim:" + options;
    setenv("VIREO_PORT_DEVICE", device.c_str(), 1);
    handle = skopenvxd();
    // The variable belongs to the whole process, so it is set only around the open call and cannot
    // leak into a later one.
    unsetenv("VIREO_PORT_DEVICE");
    if (handle != INVALID_HANDLE) B_command_init(handle, PORT_BASE);
}

SimPort::~SimPort() {
    if (handle != INVALID_HANDLE) skclosehandle(handle);
}

// Mode 2 selects channel B; modes 1 and 3 begin with A, and mode 3 then changes over after each
// block.
void ScriptedPc::SetChannelMode(int mode) {
    channelMode_ = mode;
    channelSelect_ = mode == 2 ? 1 : 0;
    alternateToB_ = false;
}

void ScriptedPc::Tick() {
    int32_t first = ReadStatus(handle_);
    int32_t second = ReadStatus(handle_);
    // A single idle reading is not enough to skip the pass. While the unit is idle, nothing is
    // sent but a pending restart, and neither passes nor cycles without data are counted.
    if (first == STATUS_IDLE && second == STATUS_IDLE) {
        if (settingsChanged) {
            B_command_send(handle_, PORT_BASE, RUN_RESTART);
            settingsChanged = false;
        }
        return;
    }
    Pass();
}

void ScriptedPc::Pass() {
    Step(STATUS_MODE);
    Step(STATUS_RUN);
    BlockStep();
    for (int32_t status : SETTINGS_ORDER) {
        Step(status);
        // The second step replies only if the unit still presents the same status. After an
        // accepted answer it polls in vain and logs nothing, so each setting appears once in the
        // log.
        Step(status);
    }
    cyclesWithoutData_ = std::min(cyclesWithoutData_ + 1, MAX_CYCLES_WITHOUT_DATA);
    ++passes;
}

bool ScriptedPc::RunUntilBlocks(size_t count, int maxTicks) {
    // The count means new blocks on top of those already stored. The tick limit ends the wait for
    // a unit that never delivers.
    size_t target = blocks.size() + count;
    for (int tick = 0; tick < maxTicks && blocks.size() < target; ++tick) Tick();
    return blocks.size() >= target;
}

bool ScriptedPc::Step(int32_t status) {
    for (int attempt = 0; attempt < STATUS_POLLS; ++attempt) {
        if (ReadStatus(handle_) == status) {
            B_command_send(handle_, PORT_BASE, Answer(status));
            answered.push_back(status);
            return true;
        }
    }
    return false;
}

void ScriptedPc::BlockStep() {
    for (int attempt = 0; attempt < STATUS_POLLS; ++attempt) {
        if (ReadStatus(handle_) != STATUS_BLOCK) continue;
        bool loadB = channelMode_ == 2 || (channelMode_ == 3 && alternateToB_);
        Block block{loadB ? 1 : 0, std::vector<int32_t>(BLOCK_SAMPLES)};
        if (loadB) {
            B_data_load_1(handle_, PORT_BASE, block.samples.data());
        } else {
            B_data_load(handle_, PORT_BASE, block.samples.data());
        }
        // The acknowledgement follows the load, because it tells the unit that the block has been
        // taken.
        B_command_send(handle_, PORT_BASE, BLOCK_RECEIVED);
        answered.push_back(STATUS_BLOCK);
        blocks.push_back(std::move(block));
        cyclesWithoutData_ = 0;
        // The new channel reaches the unit through the settings of this same pass, so the next
        // capture already belongs to the other channel.
        if (channelMode_ == 3) {
            alternateToB_ = !alternateToB_;
            channelSelect_ = alternateToB_ ? 1 : 0;
        }
        return;
    }
}

int32_t ScriptedPc::RunAnswer() {
    // A pending restart goes before forcing, so no capture is forced with settings that are about
    // to be replaced.
    if (settingsChanged) {
        settingsChanged = false;
        return RUN_RESTART;
    }
    if (triggerMode == TriggerMode::Auto && cyclesWithoutData_ > AUTO_FORCE_AFTER_PASSES) {
        cyclesWithoutData_ = 0;
        return RUN_FORCED;
    }
    return RUN_ARMED;
}

int32_t ScriptedPc::Answer(int32_t status) {
    // Codes, counts, the trigger level and the calibration values go out one higher than stored,
    // so a level of 127 is sent as 128. Inputs, slope and positions go out unchanged.
    const Answers& a = answers;
    switch (status) {
        case STATUS_MODE: return a.mode;
        case STATUS_RUN: return RunAnswer();
        case 15: return channelSelect_ + 1;
        case 5: return a.clockCode + 1;
        case 8: return a.zoomStep + 1;
        case 9: return a.decimation + 1;
        case 6: return a.inputA;
        case 7: return a.inputB;
        case 10: return a.delayCount + 1;
        case 11: return a.slope;
        case 12: return a.positionA;
        case 13: return a.positionB;
        case 14: return a.triggerLevel + 1;
        case 16: return a.calOffsetA + 1;
        case 17: return a.calGainA + 1;
        case 18: return a.calOffsetB + 1;
        case 19: return a.calGainB + 1;
        default: return 0;
    }
}

// The range excludes last and must not be empty, or the division is 0 by 0. Starting at 0.0 makes
// the sum a double.
double Mean(const std::vector<int32_t>& samples, size_t first, size_t last) {
    return std::accumulate(samples.begin() + first, samples.begin() + last, 0.0) /
           static_cast<double>(last - first);
}

int32_t PeakToPeak(const std::vector<int32_t>& samples, size_t first, size_t last) {
    // Both results are dereferenced, so the range needs at least one sample.
    auto [low, high] = std::minmax_element(samples.begin() + first, samples.begin() + last);
    return *high - *low;
}

}  // namespace vireo::sim::test
