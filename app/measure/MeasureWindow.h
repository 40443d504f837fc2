// The measurement window "measureform": a small tool window, opened from the control panel's
// "Measure" menu, with the automatic measurements of each channel the screens show. It follows the
// screens' refreshes (captures, loads, changed settings) at most ten times a second.
#pragma once

#include <QLabel>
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

protected:
    void showEvent(QShowEvent* event) override;

private:
    Clock clock_;
    UpdatePacer pacer_;
    QTimer* pending_;
    std::array<QLabel*, 2> headers_{};
    std::array<std::array<QLabel*, QUANTITY_COUNT>, 2> values_{};
};

}  // namespace vireo
