// The program's windows under a real window manager (openbox on a private Xvfb): the X side of
// the tests, reading what the window manager shows, and the fixture that waits until it has framed
// the two windows. Every check waits until the window manager has answered the requests made
// before it.
#pragma once

#include <xcb/xcb.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QRect>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include "WidgetFixture.h"

namespace vireo::test {

inline constexpr int SCREEN_WIDTH = 1280, SCREEN_HEIGHT = 1024;
// A bound on every wait for the window manager: only a failure reaches it, however busy the machine.
inline constexpr int WAIT_BOUND_MS = 30000;

inline xcb_connection_t* x = nullptr;
inline xcb_window_t root = 0;
// A window of this test's own, never mapped: the window manager answers its moves in turn with
// the program's requests (see CatchUp).
inline xcb_window_t marker = 0;

inline xcb_atom_t Atom(const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

inline std::string Property(xcb_window_t window, xcb_atom_t property) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        x, xcb_get_property(x, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    std::string value;
    if (reply)
        value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                     static_cast<size_t>(xcb_get_property_value_length(reply)));
    free(reply);
    return value;
}

// Position of `window` in the window manager's stacking order, bottom first; -1 when not listed.
inline int StackingIndex(xcb_window_t window) {
    const std::string list = Property(root, Atom("_NET_CLIENT_LIST_STACKING"));
    for (size_t i = 0; i < list.size() / sizeof(uint32_t); ++i) {
        uint32_t id = 0;
        std::memcpy(&id, list.data() + i * sizeof(uint32_t), sizeof(id));
        if (id == window) return static_cast<int>(i);
    }
    return -1;
}

inline constexpr uint32_t ICONIC_STATE = 3;  // ICCCM WM_STATE IconicState

// The window manager has iconified `window`.
inline bool Iconic(xcb_window_t window) {
    const std::string state = Property(window, Atom("WM_STATE"));
    uint32_t value = 0;
    if (state.size() >= sizeof(value)) std::memcpy(&value, state.data(), sizeof(value));
    return value == ICONIC_STATE;
}

// What the X server shows of a top-level of the program: whether it is on the screen, and the
// outer box of the frame the window manager has put it in.
struct Shown {
    bool viewable = false;
    bool iconic = false;
    QRect frame;
};

inline Shown ShownOnScreen(xcb_window_t window) {
    Shown shown;
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, window), nullptr);
    shown.viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    free(attributes);
    shown.iconic = Iconic(window);
    // The frame is the ancestor that is a child of the root.
    xcb_window_t frame = window;
    for (;;) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x, xcb_query_tree(x, frame), nullptr);
        const xcb_window_t parent = tree ? tree->parent : root;
        free(tree);
        if (parent == root || parent == XCB_WINDOW_NONE) break;
        frame = parent;
    }
    xcb_get_geometry_reply_t* box = xcb_get_geometry_reply(x, xcb_get_geometry(x, frame), nullptr);
    if (box)
        shown.frame =
            QRect(box->x, box->y, box->width + 2 * box->border_width, box->height + 2 * box->border_width);
    free(box);
    return shown;
}

inline std::ostream& operator<<(std::ostream& out, const Shown& shown) {
    const QRect& f = shown.frame;
    return out << (shown.viewable ? "mapped" : "not mapped") << (shown.iconic ? ", iconified" : "")
               << ", frame " << f.width() << "x" << f.height() << "+" << f.left() << "+" << f.top();
}

// Until everything the program has asked of the window manager so far has been answered, and the
// program has heard every answer. The window manager takes requests in the order the server
// passes them on: once it has moved our marker, it has dealt with the program's requests before.
inline bool CatchUp() {
    static uint16_t markerLeft = 0;
    QGuiApplication::sync();  // the program's requests are with the server, and so with the manager
    markerLeft = static_cast<uint16_t>(markerLeft % 100 + 1);
    const uint32_t left = markerLeft;
    xcb_configure_window(x, marker, XCB_CONFIG_WINDOW_X, &left);
    xcb_flush(x);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        xcb_get_geometry_reply_t* box = xcb_get_geometry_reply(x, xcb_get_geometry(x, marker), nullptr);
        const bool moved = box && box->x == markerLeft;
        free(box);
        if (moved) break;
        if (waited.elapsed() > WAIT_BOUND_MS) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    QGuiApplication::sync();  // the program has taken in what the manager answered
    return true;
}

// Until `condition` holds once the window manager has answered every request made so far, and
// still once it has answered what the program asked in return.
inline bool WaitFor(const std::function<bool()>& condition) {
    return QTest::qWaitFor([&] { return CatchUp() && condition() && CatchUp() && condition(); },
                           WAIT_BOUND_MS);
}

class WindowManagerTest : public ScopeWindowsTest {
protected:
    void SetUp() override {
        ScopeWindowsTest::SetUp();
        mainId = static_cast<xcb_window_t>(main->winId());
        panelId = static_cast<xcb_window_t>(panel->winId());
        // Framed by the window manager, and the program's box set again for the frame it has.
        const auto framed = [this] {
            const Shown m = ShownOnScreen(mainId);
            return m.viewable && m.frame == main->frameGeometry() && m.frame != main->geometry() &&
                   ShownOnScreen(panelId).viewable;
        };
        ASSERT_TRUE(WaitFor(framed)) << "main window " << ShownOnScreen(mainId) << ", panel "
                                     << ShownOnScreen(panelId);
    }

    // Until the window manager shows the main window's frame at `size`.
    bool MainFrameIs(QSize size) {
        return WaitFor([&] { return ShownOnScreen(mainId).frame.size() == size; });
    }

    // The panel shown, its frame's corner at `place` (from the main window's frame as shown), as
    // the window manager shows it and as the program knows it.
    void ExpectPanelAt(const std::function<QPoint(const QRect& mainFrame)>& place, const char* when) {
        const auto there = [&] {
            const Shown p = ShownOnScreen(panelId);
            return p.viewable && !p.iconic && panel->isVisible() &&
                   p.frame.topLeft() == place(ShownOnScreen(mainId).frame) &&
                   panel->frameGeometry().topLeft() == p.frame.topLeft();
        };
        // The panel as the program knows it once the wait is over.
        const auto known = [this] {
            const QRect frame = panel->frameGeometry();
            return testing::Message() << (panel->isVisible() ? "shown" : "hidden") << " by the program at "
                                      << frame.left() << "," << frame.top();
        };
        EXPECT_TRUE(WaitFor(there)) << when << ": panel " << ShownOnScreen(panelId) << ", " << known()
                                    << "; expected at " << place(ShownOnScreen(mainId).frame).x() << ","
                                    << place(ShownOnScreen(mainId).frame).y() << "; main window "
                                    << ShownOnScreen(mainId);
    }
    // The panel's outer top-left against the main window's outer right edge.
    void ExpectPanelAgainstMain(const char* when) {
        ExpectPanelAt([](const QRect& m) { return QPoint(m.left() + m.width(), m.top()); }, when);
    }
    // The main window iconified by the window manager, the program aware of it, the panel hidden.
    void ExpectMinimised(const char* when) {
        const auto minimised = [this] {
            return Iconic(mainId) && (main->windowState() & Qt::WindowMinimized) && !panel->isVisible() &&
                   !ShownOnScreen(panelId).viewable;
        };
        EXPECT_TRUE(WaitFor(minimised))
            << when << ": main window " << ShownOnScreen(mainId) << ", "
            << (main->windowState() & Qt::WindowMinimized ? "minimised" : "not minimised")
            << " for the program; panel " << ShownOnScreen(panelId) << ", "
            << (panel->isVisible() ? "shown" : "hidden") << " by the program";
    }

    xcb_window_t mainId = 0, panelId = 0;
};

}  // namespace vireo::test
