// The bench window: the running simulated instruments with their live statistics, and for the
// chosen one what each input's probe is connected to, the signal generator's settings, and the
// unit's power, plug and faults. Every change goes to the unit at once. The window is small and
// opens in the screen's top-left corner, clear of the program's windows, which are centred; the
// probes, which the program's calibration asks the user to move, are always in view.
#pragma once

#include <QMainWindow>
#include <QTimer>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "BenchClient.h"
#include "Digitizer.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;

namespace vireo::simbench {

class BenchWindow : public QMainWindow {
public:
    explicit BenchWindow(QWidget* parent = nullptr);

    // Finds the running units, reads their statistics and shows the chosen unit's settings. The
    // window does this every POLL_INTERVAL by itself.
    void Refresh();

    static constexpr int POLL_INTERVAL_MS = 500;

    // The first show places the window in the top-left corner of its screen's free area.
    void setVisible(bool visible) override;

private:
    struct InputControls {
        QComboBox* probe = nullptr;
        QComboBox* waveform = nullptr;
        QDoubleSpinBox* frequency = nullptr;
        QDoubleSpinBox* amplitude = nullptr;
        QDoubleSpinBox* offset = nullptr;
        QDoubleSpinBox* noise = nullptr;
        QDoubleSpinBox* duty = nullptr;  // of a square wave
        QDoubleSpinBox* rise = nullptr;  // a square wave's 10-90 % edge time, in microseconds
    };

    QWidget* MakeProbes();
    QWidget* MakeInputTab(int input);
    QWidget* MakeUnitTab();
    // A field for `key`, its value sent with the SI prefix letter `prefix` (none, or "u" for a field
    // in microseconds).
    QDoubleSpinBox* AddNumberItem(QWidget* group, const std::string& key, double minimum, double maximum,
                                  const QString& suffix, const char* prefix = "");
    void ShowUnits();
    void ShowSelected();
    void ShowSettings(const UnitStatus& status);
    const UnitSocket* SelectedUnit() const;
    // Sends one change to the chosen unit, then shows what the unit made of it.
    void Send(const std::string& options);

    QComboBox* units_ = nullptr;
    QLabel* noUnits_ = nullptr;
    QLabel* statistics_ = nullptr;
    std::vector<QWidget*> unitControls_;  // enabled only while a unit is chosen
    std::array<InputControls, sim::INPUT_COUNT> inputs_{};
    QCheckBox* power_ = nullptr;
    QCheckBox* plugged_ = nullptr;
    QCheckBox* hung_ = nullptr;
    QSpinBox* seed_ = nullptr;
    QDoubleSpinBox* garbage_ = nullptr;
    QSpinBox* slow_ = nullptr;
    QTimer poll_;

    std::vector<UnitSocket> found_;
    std::map<std::string, UnitStatus> statuses_;  // by unit name, the latest
    std::map<std::string, Rates> rates_;
    std::map<std::string, UnitStatus> rateBases_;  // the status each unit's rates count from
    std::string selected_;
    bool placed_ = false;
};

}  // namespace vireo::simbench
