// The control panel "controlform": timebases, volts/div, coupling, trigger, channel switches, the
// run/stop and AUTO SET buttons, four knobs and the menus. It only shows things and reports user
// actions; the application object decides what they do.
#pragma once

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <array>

#include "ui/Accessibility.h"
#include "ui/KnobWidget.h"
#include "ui/Knobs.h"
#include "ui/SettingsSync.h"
#include "ui/WindowLayout.h"

namespace vireo {

inline constexpr const char* PANEL_CAPTION = "Control";
// The items of the Run menu's "Average N captures" are named this and their count ("mnu_average_16";
// 0 is off).
inline constexpr const char* AVERAGE_MENU_PREFIX = "mnu_average_";

// The Run menu's recording item, as it starts a recording and while one runs.
inline constexpr const char* RECORD_START_TEXT = "Start &recording...";
inline constexpr const char* RECORD_STOP_TEXT = "Stop &recording";

class ControlPanel : public QMainWindow {
    Q_OBJECT
public:
    ControlPanel();

    // Fills the eight lists in their fixed order; each item's value is its position.
    void FillControlLists();
    // Writes the view into every control without raising the controls' handlers.
    void ApplyView(const ControlsView& view);
    void ShowRunState(const char* caption);
    // The recording's mark on the panel ("" while none runs: hidden), with its details as the
    // tooltip; the Run menu's recording item starts or stops accordingly.
    void ShowRecording(const QString& indicator, const QString& details);

    QComboBox* combo1(int index) { return combo1_[static_cast<size_t>(index)]; }
    QComboBox* triggerList(int index) { return triggerLists_[static_cast<size_t>(index)]; }  // Combo2..Combo5
    QCheckBox* check1(int index) { return check1_[static_cast<size_t>(index)]; }
    QRadioButton* option(int channel, int index) {
        return options_[static_cast<size_t>(channel)][static_cast<size_t>(index)];
    }
    QPushButton* command1(int index) { return command1_[static_cast<size_t>(index)]; }
    KnobWidget* knob(int index) { return knobs_[static_cast<size_t>(index)]; }
    QTimer* captureTimer() { return timer1_; }
    QAction* menuAction(const QString& name);
    // The menu items that have keys; the main window takes them too, so that the keys work from
    // either window.
    QList<QAction*> KeyActions();

    WindowBox Box() const;
    // Places the frame's corner; where the window manager puts the panel elsewhere in answer (as
    // some do with a window shown again), it is put back.
    void SetBox(const WindowBox& box);

signals:
    void TimeVoltsListSelected(int listIndex, int value);
    void TriggerListSelected(int listIndex, int value);  // 0 Combo2 (mode) .. 3 Combo5 (couple)
    void ChannelCheckChanged(int checkIndex, bool checked);
    void CouplingSelected(int channel, int option);
    void RunStopClicked();
    void AutoSetClicked();
    void KnobPressed(int knob, float x, float y);
    void KnobStepped(int knob, int steps);  // the arrow keys on a knob
    void MenuTriggered(const QString& name);
    void Closing();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The panel's font: the program's dialog font, narrowed as far as its captions and list items need
    // to show whole in their controls.
    void FitFont();
    void SetTabOrder();
    // Fits each coupling group around its options once the layout has placed them.
    void FitOptionGroups();
    // A menu item by object name and caption, with its key; it reports MenuTriggered(name).
    QAction* AddMenuItem(QMenu* menu, const char* name, const char* text);
    void CheckPlace();

    QWidget* client_;
    QGroupBox* frame1_;  // TIME B
    QGroupBox* frame2_;  // TIME A
    std::array<QComboBox*, 6> combo1_{};
    std::array<QComboBox*, 4> triggerLists_{};
    std::array<QLabel*, 4> labels_{};
    std::array<QCheckBox*, 5> check1_{};
    std::array<std::array<QRadioButton*, 3>, 2> options_{};
    std::array<QButtonGroup*, 2> optionGroups_{};
    std::array<OptionGroup*, 2> couplingGroups_{};  // the options' parents inside Frame3 and Frame4
    std::array<QPushButton*, 2> command1_{};
    std::array<KnobWidget*, 4> knobs_{};
    QTimer* timer1_;
    QLabel* recordMark_ = nullptr;
    QPoint place_;     // the frame's corner SetBox asked for
    QTimer* placing_;  // runs while the window manager may still answer SetBox
    int placeChecks_ = 0;
    int placeCorrections_ = 0;
};

}  // namespace vireo
