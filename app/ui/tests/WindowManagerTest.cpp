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

#include "WindowManagerFixture.h"
#include "XDisplay.h"

namespace vireo::test {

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
    // What the windows keep (the file dialogs' folders, the toolkit's own settings) goes to folders
    // of this run's own.
    std::string home = (std::filesystem::temp_directory_path() / "vireo-wm-home-XXXXXX").string();
    if (!mkdtemp(home.data())) {
        fprintf(stderr, "no temporary folder for the windows' settings\n");
        kill(windowManager, SIGTERM);
        waitpid(windowManager, nullptr, 0);
        return 1;
    }
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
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
    std::filesystem::remove_all(home);
    xcb_disconnect(vireo::test::x);
    return result;
}
