// Where the window manager shows the program's other windows: the measurement window beside the
// control panel, and the message boxes and file dialogs centred on the window whose action asked
// them, while another window is the active one.
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <string>

#include "WindowManagerFixture.h"
#include "measure/MeasureWindow.h"
#include "ui/BesidePanelPlacer.h"
#include "ui/QtMessages.h"

namespace vireo::test {

namespace {

xcb_window_t IdOf(QWidget* window) {
    return static_cast<xcb_window_t>(window->winId());
}

}  // namespace

class WindowPlacementTest : public WindowManagerTest {
protected:
    // The measurement window opened from the Measure menu, once the window manager has framed it.
    MeasureWindow* OpenMeasureWindow() {
        Menu("mnu_measurements");
        MeasureWindow* window = scope->measureWindow();
        if (!window) return nullptr;
        const auto framed = [&] {
            const Shown shown = ShownOnScreen(IdOf(window));
            return shown.viewable && shown.frame.size() != window->size();
        };
        EXPECT_TRUE(WaitFor(framed)) << "measurement window " << ShownOnScreen(IdOf(window));
        return window;
    }

    // Until the measurement window's frame stands as `expected` says of it and the two other frames.
    void ExpectMeasureWindow(
        MeasureWindow* window, const char* where,
        const std::function<bool(const QRect& frame, const QRect& panelFrame)>& expected) {
        const auto placed = [&] {
            const Shown shown = ShownOnScreen(IdOf(window));
            return shown.viewable && expected(shown.frame, ShownOnScreen(panelId).frame);
        };
        EXPECT_TRUE(WaitFor(placed)) << where << ": measurement window " << ShownOnScreen(IdOf(window))
                                     << ", panel " << ShownOnScreen(panelId) << ", main window "
                                     << ShownOnScreen(mainId);
        const QRect frame = ShownOnScreen(IdOf(window)).frame;
        EXPECT_TRUE(QRect(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT).contains(frame)) << where << ": off the screen";
        EXPECT_FALSE(frame.intersects(ShownOnScreen(panelId).frame)) << where << ": over the panel";
    }

    // The window the user works in: the measurement window, active.
    void ActivateMeasureWindow(MeasureWindow* window) {
        window->activateWindow();
        ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == window; }))
            << "active: "
            << (QApplication::activeWindow() ? QApplication::activeWindow()->objectName() : QString("none"))
                   .toStdString();
    }

    // Runs `act`, and expects the modal window it opens (a message box or a file dialog) centred on
    // `owner`'s frame as the window manager shows them, within the owner's frame borders; then
    // closes it with Cancel.
    void ExpectBoxCentredOn(const std::function<void()>& act, QWidget* owner) {
        bool answered = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) return;
            poll.stop();
            const auto framed = [&] {
                const Shown shown = ShownOnScreen(IdOf(modal));
                return shown.viewable && shown.frame.size() != modal->size();
            };
            EXPECT_TRUE(WaitFor(framed)) << "box " << ShownOnScreen(IdOf(modal));
            const QRect box = ShownOnScreen(IdOf(modal)).frame;
            const QRect ownerFrame = ShownOnScreen(IdOf(owner)).frame;
            const QPoint off = box.center() - ownerFrame.center();
            const QSize borders = ownerFrame.size() - owner->size();
            EXPECT_LE(std::abs(off.x()), borders.width())
                << modal->windowTitle().toStdString() << " " << ShownOnScreen(IdOf(modal)) << " on "
                << owner->objectName().toStdString() << " " << ShownOnScreen(IdOf(owner));
            EXPECT_LE(std::abs(off.y()), borders.height())
                << modal->windowTitle().toStdString() << " " << ShownOnScreen(IdOf(modal)) << " on "
                << owner->objectName().toStdString() << " " << ShownOnScreen(IdOf(owner));
            if (auto* message = qobject_cast<QMessageBox*>(modal))
                message->button(QMessageBox::Cancel) ? message->button(QMessageBox::Cancel)->click()
                                                     : message->button(QMessageBox::Ok)->click();
            else if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            answered = true;
        });
        poll.start();
        act();
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return answered && !QApplication::activeModalWidget(); }, WAIT_BOUND_MS))
            << "no box came, or it stayed";
    }
};

// Beside the panel, clear of it and of the main window: against its right edge in the arranged
// pair; against its left edge when the maximised main window has put the panel at the screen's
// right edge.
TEST_F(WindowPlacementTest, MeasureWindowOpensBesideThePanel) {
    MeasureWindow* window = OpenMeasureWindow();
    ASSERT_NE(window, nullptr);
    ExpectMeasureWindow(window, "arranged", [](const QRect& frame, const QRect& panelFrame) {
        return frame.left() == panelFrame.right() + 1 && frame.top() == panelFrame.top();
    });
    EXPECT_FALSE(ShownOnScreen(IdOf(window)).frame.intersects(ShownOnScreen(mainId).frame));

    window->close();
    ASSERT_TRUE(WaitFor([&] { return !ShownOnScreen(IdOf(window)).viewable; }));
    main->showMaximized();
    ExpectPanelAt([](const QRect&) { return QPoint(SCREEN_WIDTH - 169 - 20, 20); }, "maximised");
    ASSERT_EQ(OpenMeasureWindow(), window);
    ExpectMeasureWindow(window, "main window maximised", [](const QRect& frame, const QRect& panelFrame) {
        return frame.right() + 1 == panelFrame.left() && frame.top() == panelFrame.top();
    });
}

// A column more (CH.B switched on while the window is open) makes the window wider than the room
// beside the panel: it is placed again, whole on the screen and clear of the panel.
TEST_F(WindowPlacementTest, MeasureWindowThatGrowsStaysOnTheScreen) {
    QCheckBox* channelB = panel->check1(1);
    if (channelB->isChecked()) channelB->click();
    MeasureWindow* window = OpenMeasureWindow();
    ASSERT_NE(window, nullptr);
    const auto wholeOnScreenBesidePanel = [](const QRect& frame, const QRect& panelFrame) {
        return QRect(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT).contains(frame) && !frame.intersects(panelFrame);
    };
    ExpectMeasureWindow(window, "CH.A alone", wholeOnScreenBesidePanel);
    // The user turns CH.B on later, once the window has long been placed.
    const BesidePanelPlacer* placer = window->findChild<BesidePanelPlacer*>();
    ASSERT_NE(placer, nullptr);
    ASSERT_TRUE(WaitFor([&] { return !placer->Settling(); }));
    const int narrow = window->width();
    channelB->click();
    scope->RefreshScreens();  // as the next capture would
    ASSERT_TRUE(WaitFor([&] { return window->width() > narrow; })) << "no column for CH.B";
    ExpectMeasureWindow(window, "CH.A and CH.B", wholeOnScreenBesidePanel);
}

TEST_F(WindowPlacementTest, BoxesCentredOnTheWindowWhoseActionAskedThem) {
    InstallQtMessageHandler();
    MeasureWindow* window = OpenMeasureWindow();
    ASSERT_NE(window, nullptr);
    struct Case {
        const char* name;
        std::function<void()> act;
        QWidget* owner;
    };
    const Case cases[] = {
        {"Data Save from the toolbar", [&] { Toolbar("save"); }, main},
        {"Data Save from the panel's File menu", [&] { Menu("mnu_save"); }, panel},
        {"Exit's question from the toolbar", [&] { Toolbar("exit"); }, main},
        {"Exit's question from the panel's File menu", [&] { Menu("mnu_exit"); }, panel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActivateMeasureWindow(window);
        ExpectBoxCentredOn(c.act, c.owner);
    }
    EXPECT_FALSE(scope->Ending()) << "Exit was cancelled";
}

}  // namespace vireo::test
