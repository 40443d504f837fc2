#include "ScopeControls.h"

#include "ScopeProgram.h"

namespace vireo::harness {

namespace {

// The title of the program's message boxes and of its drop-down lists' pop-ups.
constexpr const char* MESSAGE_TITLE = "Vireo";
constexpr const char* PANEL_TITLE = "Control";
// The panel's client area below its menu bar, and the places of the controls in it, in twips as
// the panel lays them out (15 twips = 1 pixel).
constexpr int TWIPS_PER_PIXEL = 15;
constexpr int PANEL_CLIENT_HEIGHT_TWIPS = 6015;
// CH.B: in the Vertical frame at (0, 3360), itself at (1680, 240); its indicator. The frame of
// channel B's controls (from y 3720) overlaps the box's lower part.
constexpr int CHANNEL_B_X_TWIPS = 0 + 1680 + 120;
constexpr int CHANNEL_B_Y_TWIPS = 3360 + 240 + 60;
// TIME A's list: in the TIME A frame at (1320, 1680), itself at (120, 240) and 975 x 315 twips.
constexpr int TIME_A_X_TWIPS = 1320 + 120 + 300;
constexpr int TIME_A_Y_TWIPS = 1680 + 240 + 150;

constexpr uint32_t KEYSYM_HOME = 0xFF50;
constexpr uint32_t KEYSYM_DOWN = 0xFF54;
constexpr double POLL_SECONDS = 0.05;
constexpr double POPUP_SECONDS = 5.0;

TopLevel Panel(XClient& x) {
    return x.FindViewable(PANEL_TITLE);
}

// Clicks a point of the panel's client area given in twips.
bool ClickPanel(XClient& x, int xTwips, int yTwips) {
    const TopLevel panel = Panel(x);
    if (panel.id == 0) return false;
    const int menuBar = panel.height - PANEL_CLIENT_HEIGHT_TWIPS / TWIPS_PER_PIXEL;
    return x.Click(panel.id, xTwips / TWIPS_PER_PIXEL, menuBar + yTwips / TWIPS_PER_PIXEL);
}

// A drop-down list's pop-up: viewable, titled as the program, not a dialog.
TopLevel Popup(XClient& x) {
    for (const TopLevel& window : x.TopLevels())
        if (window.viewable && !window.dialog && window.title == MESSAGE_TITLE) return window;
    return TopLevel{};
}

}  // namespace

std::vector<TopLevel> MessageBoxes(XClient& x) {
    std::vector<TopLevel> boxes;
    for (const TopLevel& window : x.TopLevels())
        if (window.viewable && window.dialog && window.title == MESSAGE_TITLE) boxes.push_back(window);
    return boxes;
}

bool AnswerMessageBox(XClient& x, double seconds) {
    const double end = MonotonicSeconds() + seconds;
    do {
        const std::vector<TopLevel> boxes = MessageBoxes(x);
        if (!boxes.empty()) return x.PressKey(boxes.front().id, KEYSYM_RETURN);
        SleepSeconds(POLL_SECONDS);
    } while (MonotonicSeconds() < end);
    return false;
}

uint32_t NextMessageBox(XClient& x, ScopeProgram& program, uint32_t previous, double seconds) {
    const double end = MonotonicSeconds() + seconds;
    while (MonotonicSeconds() < end) {
        for (const TopLevel& box : MessageBoxes(x))
            if (box.id != previous) return box.id;
        if (!program.Running()) return 0;
        SleepSeconds(POLL_SECONDS);
    }
    return 0;
}

bool SwitchChannelBOn(XClient& x) {
    return ClickPanel(x, CHANNEL_B_X_TWIPS, CHANNEL_B_Y_TWIPS);
}

bool ChooseTimeA(XClient& x, int row) {
    if (!ClickPanel(x, TIME_A_X_TWIPS, TIME_A_Y_TWIPS)) return false;
    TopLevel popup;
    const double end = MonotonicSeconds() + POPUP_SECONDS;
    while ((popup = Popup(x)).id == 0 && MonotonicSeconds() < end) SleepSeconds(POLL_SECONDS);
    if (popup.id == 0) return false;
    bool sent = x.PressKey(popup.id, KEYSYM_HOME);
    for (int i = 0; i < row; ++i) sent = x.PressKey(popup.id, KEYSYM_DOWN) && sent;
    return x.PressKey(popup.id, KEYSYM_RETURN) && sent;
}

}  // namespace vireo::harness
