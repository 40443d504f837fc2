// Settings to controls: derives the command values, applies the mode rules (fail-safe, FFT, roll,
// dual window, stopped) to the state and computes what every control of the two windows must show.
// The window layer writes the result into its controls without raising their handlers.
#pragma once

#include <array>
#include <cstdint>

#include "ZoomFrame.h"

namespace vireo {

inline constexpr const char* RUN_CAPTION_RUNNING = "START";
inline constexpr const char* RUN_CAPTION_STOPPED = "STOP";

// A rectangle of a control in its container's units (pixels for the TIME A frame, twips for the
// controls inside it).
struct ControlRect {
    int32_t left = 0, top = 0, width = 0, height = 0;
    bool operator==(const ControlRect&) const = default;
};

struct ControlsView {
    ZoomFrameRect zoomFrame;             // Shape2 on Picture2, from PlaceZoomFrame
    bool mathChecksEnabled = true;       // Check1(2), Check1(3), Check1(4)
    bool triggerControlsEnabled = true;  // Combo2..Combo5 and Label1..Label4
    bool picture1Visible = true, picture2Visible = true, picture3Visible = false;
    bool zoomFrameVisible = true;   // Shape2
    bool timeBFrameVisible = true;  // Frame1
    ControlRect timeAFrame;    // Frame2: left, top, width, height in pixels (left and width unchanged: 0)
    int32_t timeAListTop = 0;  // Combo1(1) top, twips
    ControlRect timeAKnob;     // Picture1(1), twips
    bool timeVoltListsEnabled = true;             // Combo1(0)..Combo1(5)
    std::array<int32_t, 6> timeVoltSelections{};  // Combo1(0)..Combo1(5)
    std::array<int32_t, 4> triggerSelections{};   // Combo2..Combo5
    std::array<int32_t, 5> checks{};              // Check1(0)..Check1(4)
    int32_t optionA = 0, optionB = 0;             // selected Option1 / Option2
    std::array<int32_t, 3> sliderValues{};        // Slider1(0)..Slider1(2): 254 - value
    // Toolbar pressed states.
    bool gride = false, line = false, linear = false, dual = false, scroll = false, fft = false, safe = false,
         probe1 = false, probe2 = false;
    bool probe1ListsVisible = true;  // Combo1(2), Combo1(3); otherwise Combo1(4), Combo1(5)
    const char* runCaption = RUN_CAPTION_RUNNING;
};

// The caption of the run/stop button for the present state of acquisition.
const char* RunCaption();

// Runs the state side of ApplySettingsToControls: derivation, mode rules, delay count, settingsChanged
// and the roll trace. When a setting has changed since the last call, the roll buffers start over
// (except for a roll recording just loaded) and the roll clocks at `now`; a call that changes nothing
// keeps both. `stripWidth`/`stripHeight` are the overview strip's pixel size for PlaceZoomFrame.
// Returns false while automatic setup runs, when only the derivation and the closing step take place
// (settingsChanged, the roll clocks at `now`) and the controls must keep their look; otherwise fills
// `view` with what the controls must show.
bool ApplySettingsToState(double now, int32_t stripWidth, int32_t stripHeight, ControlsView& view);

}  // namespace vireo
