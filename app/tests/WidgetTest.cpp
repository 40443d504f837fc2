// The real windows on Qt's offscreen platform, driven by their object names, against the scripted
// instrument.
#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <fstream>
#include <functional>
#include <set>

#include "WidgetFixture.h"
#include "failsafe/SafeWindow.h"
#include "files/WaveformFile.h"
#include "measure/Cursors.h"
#include "output/OutputProcedures.h"
#include "ui/BusyWindow.h"
#include "ui/StatusTexts.h"
#include "ui/WindowFonts.h"

namespace vireo::test {

namespace {

// Selects a list position as the user would (the activated notification).
void Choose(QComboBox* list, int position) {
    list->setCurrentIndex(position);
    emit list->activated(position);
}

}  // namespace

using WidgetTest = ScopeWindowsTest;

TEST_F(WidgetTest, StartUpBuildsBothWindowsWithTheirDefaults) {
    EXPECT_EQ(main->objectName(), "mainform");
    EXPECT_EQ(main->windowTitle(), "PC BASED DIGITAL STORAGE OSCILLOSCOPE VIREO");
    EXPECT_EQ(panel->objectName(), "controlform");
    EXPECT_EQ(panel->windowTitle(), "Control");
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->captureTimer()->isActive());
    EXPECT_EQ(panel->captureTimer()->interval(), 10);
    EXPECT_TRUE(main->firstStartTimer()->isActive());
    EXPECT_EQ(main->firstStartTimer()->interval(), 100);

    QList<QAction*> actions = main->findChild<QToolBar*>("Toolbar1")->actions();
    ASSERT_EQ(actions.size(), 17);
    EXPECT_EQ(actions[0]->objectName(), "exit");
    EXPECT_EQ(actions[8]->toolTip(), "Scroll mode Long Record");
    EXPECT_EQ(actions[16]->objectName(), "probe2");

    EXPECT_EQ(panel->combo1(1)->count(), 36);
    EXPECT_EQ(panel->combo1(1)->currentText(), "10uS");
    EXPECT_EQ(panel->combo1(0)->currentText(), "0.5uS");
    EXPECT_EQ(panel->combo1(2)->currentText(), "5V");
    EXPECT_EQ(panel->combo1(4)->currentText(), "50V");
    EXPECT_TRUE(panel->combo1(2)->isVisibleTo(panel));
    EXPECT_FALSE(panel->combo1(4)->isVisibleTo(panel));
    EXPECT_EQ(panel->triggerList(0)->currentText(), "AUTO");
    EXPECT_EQ(panel->triggerList(3)->itemText(2), "TV-V");
    EXPECT_TRUE(panel->check1(0)->isChecked());
    EXPECT_TRUE(panel->option(0, 1)->isChecked());
    EXPECT_EQ(panel->command1(0)->text(), "START");
    EXPECT_EQ(main->slider(0)->value(), 127);
    EXPECT_FALSE(main->slider(2)->isVisibleTo(main));
    EXPECT_EQ(s.settingsChanged, 1);
    EXPECT_TRUE(main->toolbarAction("dual")->isChecked());
    EXPECT_TRUE(main->toolbarAction("probe1")->isChecked());
}

TEST_F(WidgetTest, RollTimebaseFromTheList) {
    Choose(panel->combo1(1), 25);
    EXPECT_EQ(s.timebaseIndex, 25);
    EXPECT_TRUE(main->toolbarAction("scroll")->isChecked());
    EXPECT_FALSE(panel->triggerList(0)->isEnabled());
    EXPECT_FALSE(panel->check1(2)->isEnabled());
    EXPECT_TRUE(main->picture3()->isVisibleTo(main));
    EXPECT_FALSE(main->picture1()->isVisibleTo(main));
    EXPECT_EQ(main->StatusText(), "Sample Time= 50S/s");

    Choose(panel->combo1(1), 24);
    EXPECT_TRUE(panel->triggerList(0)->isEnabled());
    EXPECT_FALSE(main->toolbarAction("scroll")->isChecked());
    EXPECT_FALSE(main->toolbarAction("dual")->isChecked());  // the dual window stays off
}

TEST_F(WidgetTest, ChannelSwitches) {
    panel->check1(1)->click();  // CH.B
    EXPECT_EQ(s.showB, 1);
    EXPECT_EQ(s.triggerSource, SOURCE_CH2);
    EXPECT_EQ(panel->triggerList(1)->currentText(), "CH2");
    panel->check1(2)->click();  // ADD
    panel->check1(3)->click();  // X-Y
    EXPECT_FALSE(panel->check1(2)->isChecked());
    EXPECT_TRUE(panel->check1(3)->isChecked());
    EXPECT_EQ(s.channelMode, MODE_XY);
    panel->check1(3)->click();
    panel->check1(1)->click();  // CH.B off: source unchanged
    panel->check1(0)->click();  // CH.A off: turned back on
    EXPECT_TRUE(panel->check1(0)->isChecked());
    EXPECT_EQ(s.triggerSource, SOURCE_CH2);
    panel->option(0, 2)->click();  // GND on channel A
    EXPECT_EQ(s.couplingA, COUPLING_GND);
    EXPECT_EQ(s.groundA, 1);
}

TEST_F(WidgetTest, RunStopAndTriggerMode) {
    panel->command1(0)->click();
    EXPECT_EQ(s.stopped, 1);
    EXPECT_EQ(panel->command1(0)->text(), "STOP");
    EXPECT_FALSE(panel->combo1(1)->isEnabled());
    EXPECT_EQ(s.settingsChanged, 0);
    Choose(panel->triggerList(0), TRIGGER_SINGLE);
    EXPECT_EQ(s.stopped, 0);
    EXPECT_EQ(panel->command1(0)->text(), "START");
    EXPECT_TRUE(panel->combo1(1)->isEnabled());
}

TEST_F(WidgetTest, ToolbarToggles) {
    Choose(panel->combo1(1), 25);
    main->toolbarAction("fft")->trigger();
    EXPECT_EQ(s.fftView, 1);
    EXPECT_EQ(s.timebaseIndex, 24);
    EXPECT_EQ(panel->combo1(1)->currentText(), "0.5S");
    EXPECT_FALSE(main->toolbarAction("scroll")->isChecked());
    main->toolbarAction("fft")->trigger();
    main->toolbarAction("scroll")->trigger();
    EXPECT_EQ(s.timebaseIndex, 25);
    main->toolbarAction("scroll")->trigger();
    EXPECT_EQ(s.timebaseIndex, 10);
    main->toolbarAction("gride")->trigger();
    EXPECT_EQ(s.mainGraph.gridOn, 0);
    EXPECT_EQ(s.secondGraph.gridOn, 0);
    EXPECT_EQ(s.overviewGraph.gridOn, 1);
    EXPECT_FALSE(main->toolbarAction("gride")->isChecked());
    main->toolbarAction("probe2")->trigger();
    EXPECT_EQ(s.probeFactor, 10);
    EXPECT_TRUE(panel->combo1(4)->isVisibleTo(panel));
    EXPECT_EQ(panel->combo1(4)->currentIndex(), s.voltsDivA);
}

TEST_F(WidgetTest, KnobPressSelectsATimebase) {
    KnobWidget* knob = panel->knob(KNOB_TIME_A);
    QTest::mousePress(knob, Qt::LeftButton, Qt::NoModifier, QPoint(32, 5));
    EXPECT_EQ(s.timebaseIndex, 18);  // position 50: "5mS"
    EXPECT_EQ(panel->combo1(1)->currentText(), "5mS");
    EXPECT_EQ(main->StatusText(), "Sample Time= 100KS/s");
    QTest::mousePress(knob, Qt::LeftButton, Qt::NoModifier, QPoint(0, 30));  // on the edge
    EXPECT_EQ(s.timebaseIndex, 18);
    panel->command1(0)->click();  // stopped: knobs frozen
    QTest::mousePress(knob, Qt::LeftButton, Qt::NoModifier, QPoint(59, 32));
    EXPECT_EQ(s.timebaseIndex, 18);
}

TEST_F(WidgetTest, SlidersStorePositions) {
    s.settingsChanged = 0;
    main->slider(0)->setValue(0);
    EXPECT_EQ(s.positionA, 254);
    EXPECT_EQ(s.settingsChanged, 1);
    main->slider(1)->setValue(254);
    EXPECT_EQ(s.positionB, 0);
}

TEST_F(WidgetTest, CursorsReadOut) {
    ScreenWidget* screen = main->picture1();
    QTest::mousePress(screen, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_TRUE(cursors.mainLines.visible);
    EXPECT_EQ(main->StatusText().toStdString().rfind("Time= ", 0), 0u);
    QMouseEvent drag(QEvent::MouseMove, QPointF(150, 90), QPointF(150, 90), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(screen, &drag);
    EXPECT_NE(main->StatusText().indexOf("frequency= "), -1);
    EXPECT_NE(main->StatusText().indexOf("CH.A Volt= "), -1);
    EXPECT_EQ(main->StatusText().indexOf("CH.B Volt= "), -1);
    main->toolbarAction("dual")->trigger();  // any toolbar action clears them
    EXPECT_FALSE(cursors.mainLines.visible);
    EXPECT_EQ(main->StatusText(), " ");
}

TEST_F(WidgetTest, ExitAsksFirst) {
    answer = MessageAnswer::Cancel;
    Toolbar("exit");
    EXPECT_EQ(messages, std::vector<std::string>{"Program Exit ?"});
    EXPECT_TRUE(scope->DeviceOpen());
    answer = MessageAnswer::Ok;
    panel->menuAction("mnu_exit")->trigger();
    EXPECT_FALSE(scope->DeviceOpen());
    EXPECT_FALSE(panel->captureTimer()->isActive());
}

TEST_F(WidgetTest, ClosingThePanelEndsTheProgramWithTheDeviceClosed) {
    EXPECT_EQ(instrument.Counter("open"), 1);
    panel->close();
    EXPECT_FALSE(scope->DeviceOpen());
    EXPECT_EQ(instrument.Counter("open"), 0);
}

TEST_F(WidgetTest, LayoutFollowsTheMainWindow) {
    main->SetBox(WindowBox{1500, 1500, 2000, 2000});
    QApplication::processEvents();
    EXPECT_EQ(main->frameGeometry().width(), 200);  // the minimum counts the window frame
    EXPECT_EQ(main->frameGeometry().height(), 200);
    EXPECT_FALSE(panel->isVisible());
    main->SetBox(WindowBox{1500, 1500, 7500, 6000});
    QApplication::processEvents();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->x(), 100 + 500);
    EXPECT_EQ(s.mainGraph.width, main->picture1()->width());
    EXPECT_EQ(main->picture1()->width(), main->width() - 50);

    // Moved and resized at once by the window system, as when the user drags the window's top-left
    // corner: the window hears of its new size before its new place, and the panel still goes
    // against the new right edge.
    main->EndSettling();
    main->windowHandle()->setGeometry(
        QRect(main->geometry().topLeft() - QPoint(40, 30), main->size() + QSize(40, 30)));
    QApplication::processEvents();
    const QRect moved = main->frameGeometry();
    EXPECT_EQ(panel->frameGeometry().topLeft(), QPoint(moved.left() + moved.width(), moved.top()));
}

// The arranged main window is 7000 x 6015 twips with its frame, the panel against its right edge;
// maximised, the panel is pushed back from the screen's right edge and 300 twips from its top.
TEST_F(WidgetTest, ArrangedPairAndMaximisedWindow) {
    const QRect m = main->frameGeometry();
    EXPECT_EQ(m.size(), QSize(467, 401));
    EXPECT_EQ(panel->frameGeometry().topLeft(), QPoint(m.left() + m.width(), m.top()));
    main->showMaximized();
    QApplication::processEvents();
    const int screenWidth = main->screen()->geometry().width();
    EXPECT_EQ(panel->frameGeometry().topLeft(), QPoint(screenWidth - 169 - 20, 20));
    EXPECT_TRUE(panel->isVisible());
}

// Sends a left click to the panel's window at `point` of `control`: the window decides which
// widget it reaches, as for a user's click.
void ClickThroughWindow(ControlPanel* panel, QWidget* control, QPoint point) {
    QTest::mouseClick(panel->windowHandle(), Qt::LeftButton, Qt::NoModifier, control->mapTo(panel, point));
}

std::vector<QPoint> CornersAndCentre(const QRect& r) {
    return {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight(), r.center()};
}

// Nothing of the panel lies over any of its controls, and check boxes, option buttons and push
// buttons act on a click anywhere inside their own rectangle.
TEST_F(WidgetTest, EveryPanelControlTakesClicksAllOverItsRectangle) {
    QWidget* client = panel->centralWidget();
    int controls = 0;
    for (QWidget* control : client->findChildren<QWidget*>()) {
        const bool isControl = qobject_cast<QComboBox*>(control) || qobject_cast<QAbstractButton*>(control) ||
                               qobject_cast<KnobWidget*>(control);
        if (!isControl || !control->isVisible()) continue;
        ++controls;
        for (int y = 0; y < control->height(); ++y)
            for (int x = 0; x < control->width(); ++x) {
                QWidget* hit = client->childAt(control->mapTo(client, QPoint(x, y)));
                ASSERT_EQ(hit, control) << control->objectName().toStdString() << " at " << x << "," << y
                                        << " reaches " << (hit ? hit->objectName().toStdString() : "nothing");
            }
    }
    EXPECT_EQ(controls, 8 + 6 + 4 + 5 + 2);  // lists shown, options, knobs, check boxes, buttons

    panel->check1(1)->click();  // CH.B on, so that CH.A can be switched off
    int32_t* const fields[5] = {&s.showA, &s.showB, &s.mathAdd, &s.xyMode, &s.mathSub};
    for (int i = 0; i < 5; ++i) {
        QCheckBox* box = panel->check1(i);
        for (const QPoint& point : CornersAndCentre(box->rect())) {
            SCOPED_TRACE(box->objectName().toStdString() + " clicked at " + std::to_string(point.x()) + "," +
                         std::to_string(point.y()));
            const bool before = box->isChecked();
            ClickThroughWindow(panel, box, point);
            EXPECT_NE(box->isChecked(), before);
            EXPECT_EQ(*fields[i], box->isChecked() ? 1 : 0);
        }
    }
    for (int channel = 0; channel < 2; ++channel)
        for (int option = 0; option < 3; ++option) {
            QRadioButton* button = panel->option(channel, option);
            QRadioButton* other = panel->option(channel, (option + 1) % 3);
            for (const QPoint& point : CornersAndCentre(button->rect())) {
                SCOPED_TRACE(button->objectName().toStdString() + " clicked at " + std::to_string(point.x()) +
                             "," + std::to_string(point.y()));
                ClickThroughWindow(panel, other, other->rect().center());
                ClickThroughWindow(panel, button, point);
                EXPECT_EQ(channel == 0 ? s.couplingA : s.couplingB, option);
            }
        }
    for (const QPoint& point : CornersAndCentre(panel->command1(0)->rect())) {
        const int32_t before = s.stopped;
        ClickThroughWindow(panel, panel->command1(0), point);
        EXPECT_NE(s.stopped, before);
    }
}

// Toggles a control as an assistive technology does, through its accessible actions.
void ToggleAccessibly(QWidget* control) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    ASSERT_NE(accessible, nullptr);
    ASSERT_NE(accessible->actionInterface(), nullptr);
    accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
}

QWidget* ToolButtonFor(MainWindow* main, const char* key) {
    return main->findChild<QToolBar*>("Toolbar1")->widgetForAction(main->toolbarAction(key));
}

// Check boxes, option buttons and the toolbar's pressed buttons change the program's state however
// they are changed, once per change; ADD and X-Y never show checked together.
TEST_F(WidgetTest, StateFollowsControlsToggledThroughAccessibility) {
    ToggleAccessibly(panel->check1(1));  // CH.B
    EXPECT_EQ(s.showB, 1);
    EXPECT_EQ(s.triggerSource, SOURCE_CH2);
    ToggleAccessibly(panel->check1(2));  // ADD
    EXPECT_EQ(s.mathAdd, 1);
    ToggleAccessibly(panel->check1(3));  // X-Y
    EXPECT_EQ(s.xyMode, 1);
    EXPECT_EQ(s.mathAdd, 0);
    EXPECT_FALSE(panel->check1(2)->isChecked());
    EXPECT_TRUE(panel->check1(3)->isChecked());

    QAccessible::queryAccessibleInterface(panel->option(1, 0))
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.couplingB == COUPLING_DC; }, 1000));

    const int32_t grid = s.mainGraph.gridOn;
    ToggleAccessibly(ToolButtonFor(main, "gride"));
    EXPECT_EQ(s.mainGraph.gridOn, grid == 0 ? 1 : 0);
    EXPECT_EQ(main->toolbarAction("gride")->isChecked(), s.mainGraph.gridOn == 1);
    ToggleAccessibly(ToolButtonFor(main, "fft"));
    EXPECT_EQ(s.fftView, 1);
    EXPECT_TRUE(main->toolbarAction("fft")->isChecked());

    // Writing the state back into the controls is no change of the user's: nothing runs twice.
    s.settingsChanged = 0;
    scope->ApplySettingsToControls();
    EXPECT_EQ(s.fftView, 1);
    EXPECT_EQ(s.mainGraph.gridOn, grid == 0 ? 1 : 0);
    EXPECT_EQ(s.showB, 1);
}

// Every caption and list item of the panel shows whole in its control, in the control's own font
// as laid out; so do the busy window's texts.
TEST_F(WidgetTest, PanelTextsFitTheirControls) {
    const QList<QWidget*> children = panel->centralWidget()->findChildren<QWidget*>();
    std::vector<QWidget*> widgets(children.begin(), children.end());
    BusyWindow busy;
    for (QLabel* label : busy.findChildren<QLabel*>()) widgets.push_back(label);
    int texts = 0;
    for (QWidget* widget : widgets) {
        std::vector<QString> captions = Captions(widget);
        if (widget == panel->command1(0)) captions.push_back("STOP");
        for (const QString& caption : captions) {
            ++texts;
            EXPECT_LE(widget->fontMetrics().horizontalAdvance(caption), CaptionWidth(widget))
                << widget->objectName().toStdString() << ": " << caption.toStdString();
        }
    }
    EXPECT_GT(texts, 36 + 36 + 4 * 9 + 12);
    // The font keeps the dialog font's height, 8.25 points.
    EXPECT_EQ(panel->triggerList(2)->font().pixelSize(), 11);
    EXPECT_EQ(panel->findChild<QLabel*>("Label2")->font().pixelSize(), 13);
}

// The two-channel cursor readout at its widest fits the status bar of the arranged main window;
// the toolbar's captions are drawn at the window's own font size, fit their pictures, and all
// seventeen buttons show.
TEST_F(WidgetTest, MainWindowTextsFitAtTheArrangedSize) {
    QLabel* status = main->findChild<QLabel*>("StatusText");
    const int room = status->contentsRect().width();
    for (const ScreenWidget* screen : {main->picture1(), main->picture3()})
        for (const std::string& readout : CursorReadoutShapes(screen->width(), main->height() - 44))
            ASSERT_LE(status->fontMetrics().horizontalAdvance(QString::fromStdString(readout)), room)
                << readout;

    // A real drag across the whole main screen at the fastest TIME B, both channels shown.
    panel->check1(1)->click();
    Choose(panel->combo1(0), 0);
    ScreenWidget* screen = main->picture1();
    QTest::mousePress(screen, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    const QPoint far(screen->width() - 2, screen->height() - 2);
    QMouseEvent drag(QEvent::MouseMove, far, far, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(screen, &drag);
    ASSERT_NE(main->StatusText().indexOf("CH.B Volt= "), -1);
    EXPECT_LE(status->fontMetrics().horizontalAdvance(main->StatusText()), room)
        << main->StatusText().toStdString();
    EXPECT_EQ(status->font().pixelSize(), 11);

    const QFont& captions = main->ToolbarCaptionFont();
    EXPECT_GE(captions.pixelSize(), status->font().pixelSize());
    QToolBar* toolbar = main->findChild<QToolBar*>("Toolbar1");
    for (const ToolbarButton& button : TOOLBAR_BUTTONS) {
        EXPECT_LE(QFontMetrics(captions).horizontalAdvance(button.caption), TOOLBAR_CAPTION_ROOM)
            << button.key;
        QWidget* shown = toolbar->widgetForAction(main->toolbarAction(button.key));
        ASSERT_NE(shown, nullptr) << button.key;
        EXPECT_TRUE(shown->isVisible()) << button.key;
        EXPECT_LE(shown->geometry().right(), toolbar->width() - 1) << button.key;
    }
}

// A key with Ctrl pressed on a window, as the keyboard gives it to the active window.
void PressCtrl(QWidget* window, Qt::Key key) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, key, Qt::ControlModifier);
}

// Each key of the menus drives the program from either window and does what its item does.
TEST_F(WidgetTest, KeysDriveTheProgramFromEitherWindow) {
    std::vector<FileDialogRequest> asked;
    SetFileDialogHandler([&](const FileDialogRequest& request) {
        asked.push_back(request);
        return std::string();  // cancelled
    });
    PressCtrl(main, Qt::Key_R);
    EXPECT_EQ(s.stopped, 1);
    EXPECT_EQ(panel->command1(0)->text(), "STOP");
    PressCtrl(panel, Qt::Key_R);
    EXPECT_EQ(s.stopped, 0);
    PressCtrl(panel, Qt::Key_F);
    EXPECT_EQ(s.fftView, 1);
    EXPECT_TRUE(main->toolbarAction("fft")->isChecked());
    PressCtrl(main, Qt::Key_F);
    EXPECT_EQ(s.fftView, 0);

    struct Case {
        Qt::Key key;
        const char* question;  // the message asked first, or the title of the file dialog
    };
    const Case cases[] = {
        {Qt::Key_S, WAVEFORM_SAVE_TITLE},
        {Qt::Key_O, WAVEFORM_LOAD_TITLE},
        {Qt::Key_B, PICTURE_DIALOG_TITLE},
        {Qt::Key_C, "Print Data Copy To Clipboard"},
        {Qt::Key_P, "Print ?"},
        {Qt::Key_Q, "Program Exit ?"},
    };
    answer = MessageAnswer::Cancel;
    for (QWidget* window : std::initializer_list<QWidget*>{main, panel})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(window->objectName().toStdString()) + ": Ctrl+" + char(c.key));
            messages.clear();
            asked.clear();
            PressCtrl(window, c.key);
            const std::string first = !asked.empty()      ? asked.front().title
                                      : !messages.empty() ? messages.front()
                                                          : "";
            EXPECT_NE(first.find(c.question), std::string::npos) << first;
        }
    EXPECT_TRUE(scope->DeviceOpen());  // the exit question was answered with Cancel
    SetFileDialogHandler(nullptr);

    // AUTO SET searches with the busy window up; the program's end stops the search.
    bool searching = false;
    QTimer::singleShot(200, [&] {
        searching = s.autoSetupBusy == 1 && main->findChild<QDialog*>("busy") != nullptr;
        scope->OnWindowClosing();
    });
    PressCtrl(main, Qt::Key_A);
    EXPECT_TRUE(searching);
}

// A dialog or a message box runs an event loop of its own, and the capture cycle goes on in it.
class DialogRollTest : public ScopeWindowsTest {
protected:
    void OnQuestion() override {
        // The user takes a moment: the roll reads a few samples before the answer comes.
        const int32_t before = instrument.Counter("sampleA");
        EXPECT_TRUE(QTest::qWaitFor([&] { return instrument.Counter("sampleA") >= before + 3; }, 60000));
    }
};

// No dialog, message box or cancelled action starts the roll trace over: what was recorded before
// it moves on by the samples read meanwhile and is all there. A settings change still starts over.
TEST_F(DialogRollTest, RollTraceOutlivesDialogsAndMessages) {
    Choose(panel->combo1(1), 25);
    ASSERT_TRUE(main->picture3()->isVisibleTo(main));
    const std::string broken = workFolder / "broken.vro";
    std::ofstream(broken, std::ios::binary) << " 6 \r\n 99 \r\n";
    struct Case {
        const char* name;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"Ctrl+S, the save dialog cancelled",
         [&] {
             fileName = "";
             PressCtrl(main, Qt::Key_S);
         }},
        {"Data Save into a missing folder, and its message",
         [&] {
             fileName = workFolder / "missing" / "roll.vro";
             Menu("mnu_save");
         }},
        {"Data Load cancelled from the toolbar",
         [&] {
             fileName = "";
             Toolbar("load");
         }},
        {"Data Load of a broken file, and its message",
         [&] {
             fileName = broken;
             Toolbar("load");
         }},
        {"fail-safe check without a reference",
         [&] {
             fileName = "";
             Toolbar("safe");
             // The window closes itself from its own timer.
             EXPECT_TRUE(QTest::qWaitFor([] { return SafeWindow::Loaded() == nullptr; }, 60000));
         }},
        {"the exit question answered Cancel",
         [&] {
             answer = MessageAnswer::Cancel;
             Toolbar("exit");
         }},
    };
    auto recorded = [](int i) { return 20 + i % 90; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearQuestions();
        for (int i = 0; i < ROLL_LENGTH; ++i) s.rollSamplesA[i] = recorded(i);
        const int32_t before = instrument.Counter("sampleA");
        c.act();
        EXPECT_FALSE(dialogs.empty() && messages.empty());
        EXPECT_EQ(s.timebaseIndex, 25);
        EXPECT_EQ(s.failSafeActive, 0);
        const int32_t reads = instrument.Counter("sampleA") - before;
        EXPECT_GE(reads, 3);
        int firstLost = -1;
        for (int i = 0; i + reads < ROLL_LENGTH && firstLost < 0; ++i)
            if (s.rollSamplesA[i] != recorded(i + reads)) firstLost = i;
        EXPECT_EQ(firstLost, -1);
    }
    EXPECT_TRUE(scope->DeviceOpen());

    // STOP holds the recording on the screen, to be saved; START begins a new one.
    for (int i = 0; i < ROLL_LENGTH; ++i) s.rollSamplesA[i] = recorded(i);
    panel->command1(0)->click();
    ASSERT_EQ(s.stopped, 1);
    for (int i = 0; i < ROLL_LENGTH; ++i) ASSERT_EQ(s.rollSamplesA[i], recorded(i)) << i;
    panel->command1(0)->click();
    ASSERT_EQ(s.stopped, 0);
    EXPECT_EQ(s.rollSamplesA[0], CENTRE_LEVEL);

    Choose(panel->combo1(1), 26);
    EXPECT_TRUE(std::all_of(s.rollSamplesA.begin(), s.rollSamplesA.begin() + ROLL_LENGTH,
                            [](int32_t level) { return level == CENTRE_LEVEL; }));
}

// The arrow keys turn a knob one list value at a time, as the mouse would.
TEST_F(WidgetTest, ArrowKeysTurnAKnob) {
    KnobWidget* knob = panel->knob(KNOB_TIME_A);
    knob->setFocus();
    QTest::keyClick(knob, Qt::Key_Up);
    EXPECT_EQ(s.timebaseIndex, 9);
    EXPECT_EQ(panel->combo1(1)->currentText(), "5uS");
    EXPECT_EQ(main->StatusText(), "Sample Time= 100MS/s");
    QTest::keyClick(knob, Qt::Key_Down);
    QTest::keyClick(knob, Qt::Key_Right);
    EXPECT_EQ(s.timebaseIndex, 9);
}

// Tab reaches every control of either window (an option group is one stop, whose options the arrow
// keys choose); the sliders, knobs and screens have names a person reads.
TEST_F(WidgetTest, TabReachesEveryControlAndNamesAreReadable) {
    for (QWidget* window : std::initializer_list<QWidget*>{panel, main}) {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        std::set<QWidget*> controls;
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            const bool control = qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractButton*>(widget) ||
                                 qobject_cast<QSlider*>(widget) || qobject_cast<KnobWidget*>(widget);
            if (control && widget->isVisible() && widget->isEnabled()) controls.insert(widget);
        }
        std::set<QWidget*> reached;
        for (size_t press = 0; press < 2 * controls.size(); ++press) {
            QTest::keyClick(window->focusWidget() ? window->focusWidget() : window, Qt::Key_Tab);
            reached.insert(window->focusWidget());
        }
        for (QWidget* control : controls) {
            std::vector<QWidget*> stops = {control};
            if (auto* option = qobject_cast<QRadioButton*>(control))
                for (QAbstractButton* member : option->group()->buttons()) stops.push_back(member);
            EXPECT_TRUE(
                std::any_of(stops.begin(), stops.end(), [&](QWidget* stop) { return reached.count(stop); }))
                << control->objectName().toStdString() << control->toolTip().toStdString()
                << " not reached with Tab";
        }
    }
    // Within channel A's options the arrow keys choose.
    panel->option(0, 0)->setFocus();
    QTest::keyClick(panel->option(0, 0), Qt::Key_Down);
    EXPECT_EQ(s.couplingA, COUPLING_AC);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(s.couplingA, COUPLING_GND);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(s.couplingA, COUPLING_DC);
    EXPECT_EQ(main->slider(0)->accessibleName(), "CH.A position");
    EXPECT_EQ(main->slider(1)->accessibleName(), "CH.B position");
    EXPECT_EQ(main->picture1()->accessibleName(), "Main screen");
    EXPECT_EQ(main->picture2()->accessibleName(), "Overview strip");
    EXPECT_EQ(main->picture3()->accessibleName(), "Single screen");
    EXPECT_EQ(panel->knob(KNOB_VOLTS_B)->accessibleName(), "CH.B volts/div knob");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(panel->knob(KNOB_TIME_B))->text(QAccessible::Name),
              "TIME B time/div knob");
    // A trigger list is labelled by its caption.
    const auto labels =
        QAccessible::queryAccessibleInterface(panel->triggerList(2))->relations(QAccessible::Label);
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](const auto& label) {
        return label.first->text(QAccessible::Name) == "Slope";
    }));
}

TEST_F(WidgetTest, CaptureTimerRunsCycles) {
    const int before = instrument.Counter("status");
    QTest::qWait(60);
    EXPECT_GT(instrument.Counter("status"), before);
    EXPECT_EQ(s.instrumentConnected, 1);
}

}  // namespace vireo::test

int main(int argc, char** argv) {
    return vireo::test::RunWindowTests(argc, argv);
}
