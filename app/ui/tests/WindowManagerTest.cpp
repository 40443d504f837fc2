// The program's two windows under a real window manager (openbox on a private Xvfb): what the
// window manager shows as their captions and class, and the control panel against the main
// window's right edge in every window state, with the frames the window manager adds.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QThreadPool>
#include <QTest>
#include <QWindow>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "WidgetFixture.h"
#include "XDisplay.h"

namespace vireo::test {

namespace {

constexpr int SCREEN_WIDTH = 1280, SCREEN_HEIGHT = 1024;
constexpr int SETTLE_MS = 5000;  // the longest a window manager may take to answer a request

xcb_connection_t* x = nullptr;
xcb_window_t root = 0;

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

// The window manager has iconified `window` (ICCCM WM_STATE is IconicState).
bool Iconic(xcb_window_t window) {
    constexpr uint32_t ICONIC_STATE = 3;
    const std::string state = Property(window, Atom("WM_STATE"));
    uint32_t value = 0;
    if (state.size() >= sizeof(value)) std::memcpy(&value, state.data(), sizeof(value));
    return value == ICONIC_STATE;
}

bool WaitFor(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, SETTLE_MS);
}

}  // namespace

class WindowManagerTest : public ScopeWindowsTest {
protected:
    void SetUp() override {
        ScopeWindowsTest::SetUp();
        // Framed by the window manager: the outer box is larger than the inner one.
        ASSERT_TRUE(WaitFor([this] { return main->frameGeometry() != main->geometry(); }));
        QTest::qWait(200);
    }

    // The panel's outer corner at `place` once the window manager has settled, as it reports it.
    void ExpectPanelAt(const std::function<QPoint()>& place, const char* when) {
        const auto there = [&] { return panel->isVisible() && panel->frameGeometry().topLeft() == place(); };
        WaitFor(there);
        QTest::qWait(2 * WINDOW_MANAGER_SETTLE_MS);
        EXPECT_TRUE(there()) << when << ": panel at " << panel->frameGeometry().left() << ","
                             << panel->frameGeometry().top() << ", expected " << place().x() << ","
                             << place().y();
    }
    // The panel's outer top-left against the main window's outer right edge.
    void ExpectPanelAgainstMain(const char* when) {
        ExpectPanelAt(
            [this] {
                const QRect m = main->frameGeometry();
                return QPoint(m.left() + m.width(), m.top());
            },
            when);
    }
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
    const QRect m = main->frameGeometry();
    EXPECT_EQ(m.size(), QSize(467, 401));  // 7000 x 6015 twips, frame included
    // Centred: 19200 / 2 - (2535 + 7000) / 2 twips across, 15360 / 2 - 6015 / 2 - 170 down.
    EXPECT_EQ(m.topLeft(), QPoint(322, 300));
    ExpectPanelAgainstMain("arranged");
    EXPECT_TRUE(panel->isVisible());
}

TEST_F(WindowManagerTest, PanelFollowsTheMainWindowInEveryState) {
    main->showMaximized();
    ASSERT_TRUE(WaitFor([this] { return main->geometry().width() == SCREEN_WIDTH; }));
    // Pushed back from the screen's right edge, 300 twips from the top, and above the main window.
    ExpectPanelAt([] { return QPoint(SCREEN_WIDTH - 169 - 20, 20); }, "maximised");
    EXPECT_GT(StackingIndex(static_cast<xcb_window_t>(panel->winId())),
              StackingIndex(static_cast<xcb_window_t>(main->winId())));

    main->showNormal();
    ASSERT_TRUE(WaitFor([this] { return main->frameGeometry().width() == 467; }));
    ExpectPanelAgainstMain("restored");

    // Shrunk below the minimum, the program enlarges it to 3000 x 3000 twips; too low for the panel.
    main->SetBox(WindowBox{3000, 3000, 2000, 2000});
    ASSERT_TRUE(WaitFor([this] { return main->frameGeometry().size() == QSize(200, 200); }));
    EXPECT_TRUE(WaitFor([this] { return !panel->isVisible(); }));
    main->SetBox(WindowBox{3000, 3000, 7500, 6300});
    ASSERT_TRUE(WaitFor([this] { return main->frameGeometry().size() == QSize(500, 420); }));
    EXPECT_EQ(main->frameGeometry().topLeft(), QPoint(200, 200));
    ExpectPanelAgainstMain("enlarged after the minimum");

    main->showMinimized();
    ASSERT_TRUE(WaitFor([this] { return Iconic(static_cast<xcb_window_t>(main->winId())); }));
    QTest::qWait(WINDOW_MANAGER_SETTLE_MS);  // the program hears of it too, before it is restored
    EXPECT_FALSE(panel->isVisible());
    main->showNormal();
    ExpectPanelAgainstMain("shown again after minimised");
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
    vireo::test::root = xcb_setup_roots_iterator(xcb_get_setup(vireo::test::x)).data->root;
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
