// The measurement window "measureform": a small tool window, opened from the control panel's
// "Measure" menu, with the automatic measurements of what the screens show, as a table whose cells
// a screen reader reads with their row and column. "Current only" has a column for each measured
// trace and a row for each quantity, then delay and phase; the statistics have a row for each
// trace's quantity and the columns Current, Mean, Min, Max, Std dev and Count. The current
// readings follow the screens' refreshes (captures, loads, changed settings) at most ten times a
// second; the statistics take every capture while the window is shown, counted since it was opened,
// since "Reset" or since the last change of a measured setting or of the averaging.
#pragma once

#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>

#include "measure/MeasureStatistics.h"
#include "measure/Measurements.h"

namespace vireo {

class TrendPlot;

inline constexpr const char* MEASURE_CAPTION = "Measure";
// The choices of columns.
inline constexpr const char* CURRENT_ONLY_CHOICE = "Current only";
inline constexpr const char* ALL_STATISTICS_CHOICE = "All statistics";

class MeasureWindow : public QWidget {
    Q_OBJECT
public:
    // `clock` gives seconds on a monotonic clock; it paces the updates.
    using Clock = std::function<double()>;
    MeasureWindow(Clock clock, QWidget* parent);

    // The screens were redrawn: measure now when the last update is a tenth of a second old,
    // otherwise once it is. Nothing while the window is closed.
    void ScreensRefreshed();
    // The settings were applied: the statistics start over when a measured one changed.
    void SettingsApplied();
    // A capture completed: its measurements join the statistics while the window is shown, unless
    // it was taken before the settings in force reached the unit (`current` false).
    void CaptureCompleted(bool current = true);
    // Measures the present state and shows the result at once.
    void UpdateNow();
    // "Reset": the statistics start over.
    void ResetStatistics();
    // "Copy": the statistics' table on the clipboard, tab-separated with a header.
    void CopyStatistics();
    // "All statistics" (true) or "Current only".
    void ShowAllStatistics(bool all);
    bool AllStatistics() const { return all_; }
    // The caption tells whether the screens and readings are the average of several captures.
    void ShowAveraging();

    // The readout shown for channel 0 (A) or 1 (B), and whether that channel is measured.
    QString Readout(int channel, Quantity quantity) const;
    QString PairReadout(PairQuantity quantity) const {
        return pairReadouts_.at(static_cast<size_t>(quantity));
    }
    bool ChannelShown(int channel) const;
    // The traces measured, as the columns of "Current only" show them.
    const std::vector<MeasuredColumn>& Traces() const { return traces_; }
    const MeasurementStatistics& statistics() const { return statistics_; }
    QTableWidget* table() { return table_; }
    QComboBox* columnChoice() { return choice_; }
    QPushButton* resetButton() { return reset_; }
    QPushButton* copyButton() { return copy_; }
    // The trend of the quantity being recorded, under the buttons; hidden until a recording starts.
    TrendPlot* trendPlot() { return trend_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Lays the table out for the traces measured and the columns chosen, fills it and sizes it.
    void ShowTable();
    // The texts of the table's cells, row by row.
    std::vector<QStringList> CellTexts() const;
    QStringList RowCaptions() const;
    QStringList ColumnCaptions() const;
    // Starts the statistics over when a measured setting or the averaging changed since the last
    // look; true when it did.
    bool SettingsChanged();

    Clock clock_;
    UpdatePacer pacer_;
    QTimer* pending_;
    QTableWidget* table_;
    QComboBox* choice_;
    QPushButton* reset_;
    QPushButton* copy_;
    TrendPlot* trend_;
    bool all_ = false;
    std::vector<MeasuredColumn> traces_;
    // The current readouts of each kind of trace, and of delay and phase.
    std::array<std::array<QString, QUANTITY_COUNT>, TRACE_KIND_COUNT> readouts_{};
    std::array<QString, PAIR_QUANTITY_COUNT> pairReadouts_{};
    MeasurementStatistics statistics_;
    MeasuredSettings settings_;
    int32_t averageCount_ = AVERAGING_OFF;
};

}  // namespace vireo
