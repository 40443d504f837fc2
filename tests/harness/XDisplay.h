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

struct TopLevel {
    uint32_t id = 0;
    std::string title;
    bool viewable = false;
    bool dialog = false;  // _NET_WM_WINDOW_TYPE_DIALOG, as message boxes are
    int x = 0, y = 0, width = 0, height = 0;
};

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
    // Presses the key of `keysym` on `window`.
    bool PressKey(uint32_t window, uint32_t keysym);
    // A left click at (x, y) inside `window`: pointer moves there, presses and releases.
    bool Click(uint32_t window, int x, int y);

private:
    uint32_t Atom(const char* name);
    std::string Title(uint32_t window);
    bool IsDialog(uint32_t window);
    uint8_t KeyCode(uint32_t keysym);
    bool Send(uint32_t window, uint32_t mask, const void* event);
    bool Button(uint32_t window, int x, int y, uint8_t button);

    xcb_connection_t* connection_ = nullptr;
    uint32_t root_ = 0;
    uint32_t netWmName_ = 0, windowType_ = 0, dialogType_ = 0;
};

inline constexpr uint32_t KEYSYM_RETURN = 0xFF0D;
inline constexpr uint32_t KEYSYM_ESCAPE = 0xFF1B;

}  // namespace vireo::harness
