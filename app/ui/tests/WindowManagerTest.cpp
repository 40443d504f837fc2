// The program's two windows under a real window manager (openbox on a private Xvfb): what the
// window manager shows as their captions and class, and the control panel against the main
// window's right edge in every window state, with the frames the window manager adds. Every check
// waits until the window manager has answered the requests made before it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTest>
#include <QThreadPool>
#include <QWindow>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <thread>

#include "WidgetFixture.h"
#include "XDisplay.h"

namespace vireo::test {

namespace {

constexpr int SCREEN_WIDTH = 1280, SCREEN_HEIGHT = 1024;
// A bound on every wait for the window manager: only a failure reaches it, however busy the machine.
constexpr int WAIT_BOUND_MS = 30000;

xcb_connection_t* x = nullptr;
xcb_window_t root = 0;
// A window of this test's own, never mapped: the window manager answers its moves in turn with
// the program's requests (see CatchUp).
xcb_window_t marker = 0;

xcb_atom_t Atom(const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

std::string Property(xcb_window_t window, xcb_atom_t property) {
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
int StackingIndex(xcb_window_t window) {
    const std::string list = Property(root, Atom("_NET_CLIENT_LIST_STACKING"));
    for (size_t i = 0; i < list.size() / sizeof(uint32_t); ++i) {
        uint32_t id = 0;
        std::memcpy(&id, list.data() + i * sizeof(uint32_t), sizeof(id));
        if (id == window) return static_cast<int>(i);
    }
    return -1;
}

constexpr uint32_t ICONIC_STATE = 3;  // ICCCM WM_STATE IconicState

// The window manager has iconified `window`.
bool Iconic(xcb_window_t window) {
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

Shown ShownOnScreen(xcb_window_t window) {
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

std::ostream& operator<<(std::ostream& out, const Shown& shown) {
    const QRect& f = shown.frame;
    return out << (shown.viewable ? "mapped" : "not mapped") << (shown.iconic ? ", iconified" : "")
               << ", frame " << f.width() << "x" << f.height() << "+" << f.left() << "+" << f.top();
}

// Until everything the program has asked of the window manager so far has been answered, and the
// program has heard every answer. The window manager takes requests in the order the server
// passes them on: once it has moved our marker, it has dealt with the program's requests before.
bool CatchUp() {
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
bool WaitFor(const std::function<bool()>& condition) {
    return QTest::qWaitFor([&] { return CatchUp() && condition() && CatchUp() && condition(); },
                           WAIT_BOUND_MS);
}

}  // namespace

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

TEST_F(WindowManagerTest, CaptionsAndClassAsTheWindowManagerShowsThem) {
    const xcb_atom_t name = Atom("_NET_WM_NAME");
    EXPECT_EQ(Property(static_cast<xcb_window_t>(main->winId()), name), MAIN_CAPTION);
    EXPECT_EQ(Property(static_cast<xcb_window_t>(panel->winId()), name), PANEL_CAPTION);
    // The class still names the program: instance (the executable) and class, each ended by a zero.
    const std::string wmClass = Property(static_cast<xcb_window_t>(main->winId()), XCB_ATOM_WM_CLASS);
    EXPECT_EQ(wmClass.substr(wmClass.find('\0') + 1), std::string("Vireo\0", 6));
}

TEST_F(WindowManagerTest, ArrangedPairAtThePartsSizes) {
    const QRect m = ShownOnScreen(mainId).frame;
    EXPECT_EQ(m.size(), QSize(467, 401));  // 7000 x 6015 twips, frame included
    // Centred: 19200 / 2 - (2535 + 7000) / 2 twips across, 15360 / 2 - 6015 / 2 - 170 down.
    EXPECT_EQ(m.topLeft(), QPoint(322, 300));
    ExpectPanelAgainstMain("arranged");
}

TEST_F(WindowManagerTest, PanelFollowsTheMainWindowInEveryState) {
    main->showMaximized();
    ASSERT_TRUE(MainFrameIs(QSize(SCREEN_WIDTH, SCREEN_HEIGHT))) << "main window " << ShownOnScreen(mainId);
    // Pushed back from the screen's right edge, 300 twips from the top, and above the main window.
    ExpectPanelAt([](const QRect&) { return QPoint(SCREEN_WIDTH - 169 - 20, 20); }, "maximised");
    EXPECT_GT(StackingIndex(panelId), StackingIndex(mainId));

    main->showNormal();
    ASSERT_TRUE(MainFrameIs(QSize(467, 401))) << "main window " << ShownOnScreen(mainId);
    ExpectPanelAgainstMain("restored");

    // Shrunk below the minimum, the program enlarges it to 3000 x 3000 twips; too low for the panel.
    main->SetBox(WindowBox{3000, 3000, 2000, 2000});
    ASSERT_TRUE(MainFrameIs(QSize(200, 200))) << "main window " << ShownOnScreen(mainId);
    EXPECT_TRUE(WaitFor([this] { return !panel->isVisible() && !ShownOnScreen(panelId).viewable; }))
        << "panel " << ShownOnScreen(panelId);
    main->SetBox(WindowBox{3000, 3000, 7500, 6300});
    ASSERT_TRUE(MainFrameIs(QSize(500, 420))) << "main window " << ShownOnScreen(mainId);
    EXPECT_EQ(ShownOnScreen(mainId).frame.topLeft(), QPoint(200, 200));
    ExpectPanelAgainstMain("enlarged after the minimum");

    main->showMinimized();
    ExpectMinimised("minimised");
    main->showNormal();
    ExpectPanelAgainstMain("shown again after minimised");
}

// As a task bar minimises and restores the main window: through the window manager, which takes
// the panel, a window of the main window's, along with it. More than once: the panel the program
// hid while it was minimised comes back in the normal state each time, and the main window stays up.
TEST_F(WindowManagerTest, MinimisedAndRestoredThroughTheWindowManager) {
    const auto ask = [this](const char* type, uint32_t first) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = mainId;
        message.type = Atom(type);
        message.data.data32[0] = first;
        xcb_send_event(x, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(x);
    };
    constexpr uint32_t FROM_A_PAGER = 2;  // the source of a _NET_ACTIVE_WINDOW request
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        ask("WM_CHANGE_STATE", ICONIC_STATE);
        ExpectMinimised("minimised");
        ask("_NET_ACTIVE_WINDOW", FROM_A_PAGER);
        ExpectPanelAgainstMain("restored");
        EXPECT_FALSE(Iconic(mainId));
        EXPECT_FALSE(main->windowState() & Qt::WindowMinimized);
    }
}

}  // namespace vireo::test

namespace {

// openbox's own settings for the test: windows iconify at once, without the animation during
// which a request to restore them is lost.
constexpr const char* OPENBOX_CONFIG =
    "<?xml version=\"1.0\"?>\n"
    "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
    "  <theme><animateIconify>no</animateIconify></theme>\n"
    "</openbox_config>\n";

// openbox on the display, until it has taken charge of the screen.
pid_t StartWindowManager(const std::string& display, const std::string& config) {
    std::ofstream(config) << OPENBOX_CONFIG;
    const pid_t child = fork();
    if (child == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        execlp("openbox", "openbox", "--sm-disable", "--config-file", config.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    const xcb_atom_t check = vireo::test::Atom("_NET_SUPPORTING_WM_CHECK");
    for (int wait = 0; wait < 100; ++wait) {
        if (!vireo::test::Property(vireo::test::root, check).empty()) return child;
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    vireo::harness::Xvfb server;
    if (!server.Start(90, vireo::test::SCREEN_WIDTH, vireo::test::SCREEN_HEIGHT)) {
        fprintf(stderr, "Xvfb could not be started\n");
        return 1;
    }
    int screenNumber = 0;
    vireo::test::x = xcb_connect(server.Display().c_str(), &screenNumber);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(vireo::test::x)).data;
    vireo::test::root = screen->root;
    vireo::test::marker = xcb_generate_id(vireo::test::x);
    xcb_create_window(vireo::test::x, XCB_COPY_FROM_PARENT, vireo::test::marker, vireo::test::root, 0, 0, 1,
                      1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    const std::string config =
        (std::filesystem::temp_directory_path() / ("vireo-openbox-" + std::to_string(getpid()) + ".xml"))
            .string();
    const pid_t windowManager = StartWindowManager(server.Display(), config);
    if (windowManager < 0) {
        fprintf(stderr, "openbox could not be started (scripts/install-deps.sh installs it)\n");
        return 1;
    }
    setenv("DISPLAY", server.Display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    int result = 1;
    {
        QApplication application(argc, argv);
        vireo::SetProgramIdentity();
        result = RUN_ALL_TESTS();
        // Qt draws and converts images on its thread pool; its threads are joined here, while the
        // application stands, and not in a race with the end of the process and its leak check.
        QThreadPool::globalInstance()->waitForDone();
    }
    kill(windowManager, SIGTERM);
    waitpid(windowManager, nullptr, 0);
    std::filesystem::remove(config);
    xcb_disconnect(vireo::test::x);
    return result;
}
