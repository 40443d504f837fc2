// Whether a capture was taken under the settings in force: remote readings, the recorder and the
// measurement statistics ask it before they read a capture with the present settings.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "measure/Averaging.h"

namespace vireo {

// Whether the capture the program holds was taken under the settings in force, as far as the
// program can tell. The settings are what the instrument is told (clock, decimation, zoom step,
// inputs, delay, slope, positions, trigger level, trims) and what the program reads its samples
// with (MeasuredSettings). A change reaches the instrument with the restart of the next handshake
// pass (settingsChanged until then), and the instrument takes its next block under it. So a capture
// that completes while a change is still waiting may hold a block taken before the change, and
// stands for no settings; one that completes after it stands for the settings in force, when it is
// one block (one channel shown). A capture of both channels is two blocks, channel A's loaded first:
// it stands for its settings when the capture before it completed under the same settings, or
// before the restart, so that A's block, too, was taken after the change went out.
class CaptureFreshness {
public:
    // A block capture has just completed in the program's state.
    void CaptureCompleted();
    // The capture held stands for the settings in force, or none other will come: acquisition
    // stopped, or roll mode.
    bool Current() const;

private:
    struct Settings {
        MeasuredSettings measured;
        std::array<int32_t, 14> sent{};
        bool operator==(const Settings&) const = default;
    };
    static Settings Present();

    bool known_ = false;            // the last capture stands for `last_`
    bool lastAfterSend_ = true;     // the last capture completed with no change waiting
    std::optional<Settings> last_;  // the settings in force when the last capture completed
};

}  // namespace vireo
