// The calibration window "auto_cal": eight sliders with their labels and the buttons AUTO START,
// DATA SAVE and EXIT over the toolkit-free logic of AutoCalibration. Shown modally from the
// toolbar, and without modality for the first-start calibration.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "AutoCalibration.h"
#include "acquisition/ProgramHost.h"
#include "autoset/EventPump.h"
#include "ui/QtMessages.h"

namespace vireo {

class CalibrationWindow : public QDialog, private CalibrationWindowHost {
    Q_OBJECT
public:
    // Loads the window: centred on the screen, the values checked and shown. `ending` tells
    // whether the program is ending.
    CalibrationWindow(ProgramHost& program, std::function<bool()> ending, QWidget* parent = nullptr);

    AutoCalibration& Logic() { return logic_; }
    QSlider* slider1(int index) { return sliders_[static_cast<size_t>(index)]; }
    QLabel* label1(int index) { return labels_[static_cast<size_t>(index)]; }
    QPushButton* command1(int index) { return buttons_[static_cast<size_t>(index)]; }

protected:
    // The close box and Escape both come here.
    void reject() override;

private:
    // CalibrationWindowHost
    void ApplySettingsToControls() override { program_.ApplySettingsToControls(); }
    bool YieldToEventLoop() override { return pump_.Yield(); }
    void SetCaption(const std::string& caption) override;
    void ShowSliderPositions(const std::array<int32_t, CAL_SLIDER_COUNT>& positions) override;
    void EnableSliders(bool enabled) override;
    void CloseWindow() override;
    void EndProgram() override { program_.EndProgram(); }

    ProgramHost& program_;
    EventPump pump_;
    AutoCalibration logic_{*this};
    std::array<QSlider*, CAL_SLIDER_COUNT> sliders_{};
    std::array<QLabel*, CAL_SLIDER_COUNT> labels_{};
    std::array<QPushButton*, 3> buttons_{};
};

// Opens the window modally (the toolbar's "cal") and returns when it has closed.
void ShowCalibrationWindowModal(ProgramHost& program, QWidget* parent, std::function<bool()> ending);

// The first start drives the window through these: shown without modality and focused, AUTO START,
// DATA SAVE, unloaded.
class FirstStartCalibrationWindow : public FirstStartCalibration {
public:
    FirstStartCalibrationWindow(ProgramHost& program, QWidget* parent, std::function<bool()> ending);
    ~FirstStartCalibrationWindow() override;

    void ShowCalibrationWindow() override;
    void RunCalibrationAutoStart() override;
    void RunCalibrationDataSave() override;
    void UnloadCalibrationWindow() override;

private:
    ProgramHost& program_;
    QWidget* parent_;
    std::function<bool()> ending_;
    std::unique_ptr<CalibrationWindow> window_;
    // The messages of the unattended calibration belong to its window, even when the user has
    // gone to another one meanwhile.
    std::optional<DialogOwner> owner_;
    bool autoStartRan_ = false;
};

}  // namespace vireo
