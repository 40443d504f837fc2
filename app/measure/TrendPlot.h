// The trend plot of the measurement window: the quantity being recorded drawn against the time since
// the recording began, with the choice of that quantity above it. It draws what TrendScale lays out
// and reports the user's choice; the recorder keeps the points.
#pragma once

#include <QComboBox>
#include <QWidget>
#include <vector>

#include "measure/TrendScale.h"
#include "record/Recorder.h"

namespace vireo {

inline constexpr const char* TREND_NO_VALUES_TEXT = "no values yet";

class TrendCanvas;

class TrendPlot : public QWidget {
    Q_OBJECT
public:
    explicit TrendPlot(QWidget* parent);

    // The quantities to choose from and the one drawn; the list is rebuilt only when it changed.
    void SetChoices(const std::vector<StreamColumn>& choices, size_t chosen);
    void SetPoints(std::vector<TrendPoint> points);
    const std::vector<TrendPoint>& Points() const;
    QComboBox* choice() { return choice_; }
    QWidget* canvas();

signals:
    void TrendChosen(size_t choice);

private:
    QComboBox* choice_;
    TrendCanvas* canvas_;
    std::vector<StreamColumn> choices_;
};

}  // namespace vireo
