// A private X server (Xvfb) for the real program, and a small X client that sees the program's
// top-level windows and answers them as a user would, without a window manager: key presses and
// clicks are sent to the window itself, so they need neither the input focus nor the pointer and
// change nothing in the server's own keyboard and pointer state.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace vireo::harness {

class Xvfb {
public:
    Xvfb() = default;
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    ~Xvfb() { Stop(); }

    // Starts a server on the first free display number from `firstNumber` on and waits for it.
    bool Start(int firstNumber = 90, int width = 1280, int height = 1024);
    void Stop();
    const std::string& Display() const { return display_; }

private:
    pid_t server_ = -1;
    std::string display_;
};

// One server for a whole test program, started once and stopped at its exit; DISPLAY and Qt's
// platform point at it. False when it could not be started.
bool StartSharedXvfb();
// That server; nullptr when the test program has none.
Xvfb* SharedXvfb();

struct TopLevel {
    uint32_t id = 0;
    std::string title;
    bool viewable = false;
    bool dialog = false;  // _NET_WM_WINDOW_TYPE_DIALOG, as message boxes and file dialogs are
    int x = 0, y = 0, width = 0, height = 0;
};

// The screen's pixels as 0x00RRGGBB, top row first.
struct ScreenPixels {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x];
    }
};

inline constexpr uint16_t MODIFIER_SHIFT = 1;  // ShiftMask
inline constexpr uint16_t MODIFIER_ALT = 8;    // Mod1Mask

class XClient {
public:
    explicit XClient(const std::string& display);
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;
    ~XClient();

    bool Connected() const { return connection_ != nullptr; }
    // The children of the root window, in stacking order.
    std::vector<TopLevel> TopLevels();
    // The first viewable top-level whose title starts with `prefix`; id 0 when there is none.
    TopLevel FindViewable(const std::string& prefix);
    // Every viewable top-level whose title starts with `prefix`, bottom first.
    std::vector<TopLevel> Viewable(const std::string& prefix);
    // One top-level as it is now; id 0 when it is gone.
    TopLevel Window(uint32_t window);
    // Presses the key of `keysym` on `window`, with the modifiers held (MODIFIER_...); Shift is
    // added where the keysym lies on the shifted level of its key.
    bool PressKey(uint32_t window, uint32_t keysym, uint16_t modifiers = 0);
    // Types printable ASCII text into `window`, one key press per character.
    bool Type(uint32_t window, const std::string& text);
    // A left click at (x, y) inside `window`: pointer moves there, presses and releases.
    bool Click(uint32_t window, int x, int y);
    // Moves and sizes a top-level, as a user would with a window manager; without one the server
    // applies it at once.
    bool Place(uint32_t window, int x, int y, int width, int height);
    // Puts a top-level above all others.
    bool Raise(uint32_t window);
    // Gives a top-level the input focus, which makes it the program's active window: what its
    // keyboard shortcuts (a menu's Alt+letter) need.
    bool Focus(uint32_t window);
    // The window that holds the input focus: what the server sends the keyboard's keys to, and what
    // the program takes for its active window; 0 when none does.
    uint32_t InputFocus();
    // What the screen shows; empty when it cannot be read.
    ScreenPixels Screenshot();

private:
    uint32_t Atom(const char* name);
    std::string Title(uint32_t window);
    bool IsDialog(uint32_t window);
    // The key that gives `keysym`, and whether it needs Shift; code 0 when no key gives it.
    uint8_t KeyCode(uint32_t keysym, bool& shifted);
    bool Configure(uint32_t window, uint16_t mask, const uint32_t* values);
    bool Send(uint32_t window, uint32_t mask, const void* event);
    bool Button(uint32_t window, int x, int y, uint8_t button);

    xcb_connection_t* connection_ = nullptr;
    uint32_t root_ = 0;
    uint32_t netWmName_ = 0, windowType_ = 0, dialogType_ = 0;
};

inline constexpr uint32_t KEYSYM_RETURN = 0xFF0D;
inline constexpr uint32_t KEYSYM_ESCAPE = 0xFF1B;

}  // namespace vireo::harness
