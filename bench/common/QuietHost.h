// A program host for benchmarks of the capture cycle: the cycle's own work only, since drawing is
// measured by the display benchmark and nothing else of the windows belongs to the cycle.
#pragma once

#include "acquisition/ProgramHost.h"

namespace vireo::bench {

class QuietHost : public ProgramHost {
public:
    void RefreshScreens() override {}
    void ShowRunState() override {}
    void EndProgram() override {}
    double Now() override { return 0.0; }
    void ShowSplash() override {}
    void FillControlLists() override {}
    void ApplySettingsToControls() override {}
    void SetCaptureTimer(bool) override {}
    void ArrangeWindows() override {}
    void ShowControlPanel() override {}
    void LoadConfig() override {}
    void SetFirstStartTimer(bool) override {}
};

}  // namespace vireo::bench
