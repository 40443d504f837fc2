// The measurement window "measureform": a small tool window, opened from the control panel's
// "Measure" menu, with the automatic measurements of each channel the screens show, as a table with
// a column for each channel and a row for each quantity, whose cells a screen reader reads with
// their channel and quantity. It follows the screens' refreshes (captures, loads, changed settings)
// at most ten times a second.
#pragma once

#include <QTableWidget>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>

#include "measure/Measurements.h"

namespace vireo {

inline constexpr const char* MEASURE_CAPTION = "Measure";

class MeasureWindow : public QWidget {
    Q_OBJECT
public:
    // `clock` gives seconds on a monotonic clock; it paces the updates.
    using Clock = std::function<double()>;
    MeasureWindow(Clock clock, QWidget* parent);

    // The screens were redrawn: measure now when the last update is a tenth of a second old,
    // otherwise once it is. Nothing while the window is closed.
    void ScreensRefreshed();
    // Measures the present state and shows the result at once.
    void UpdateNow();

    // The readout shown for channel 0 (A) or 1 (B), and whether that channel's column is shown.
    QString Readout(int channel, Quantity quantity) const;
    bool ChannelShown(int channel) const;
    QTableWidget* table() { return table_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Gives the shown channels their columns, in channel order, and sizes the table to them.
    void ShowColumns();

    Clock clock_;
    UpdatePacer pacer_;
    QTimer* pending_;
    QTableWidget* table_;
    std::array<bool, 2> shown_{true, true};
    std::array<std::array<QString, QUANTITY_COUNT>, 2> readouts_{};
};

}  // namespace vireo
