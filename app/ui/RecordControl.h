// The recorder in the program's windows: the Record menu's dialog and save dialog, the command
// line's recording, the indicator on both windows, the trend plot of the measurement window, and the
// message when a recording ends by itself. The recording itself is the Qt-free Recorder; this only
// starts and stops it, passes it what the capture cycle read, and shows its status about once a
// second.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <string>

#include "record/Recorder.h"
#include "ui/RecordDialog.h"

namespace vireo {

class TrendPlot;

class RecordControl : public QObject {
    Q_OBJECT
public:
    // `clock`: seconds on the monotonic clock the capture cycle uses.
    using Clock = std::function<double()>;
    explicit RecordControl(Clock clock, QObject* parent = nullptr);
    ~RecordControl() override;

    // Starts recording with `options` under the present settings; false with `error` when nothing
    // was started.
    bool Start(const RecordOptions& options, std::string& error);
    // Record > Start recording...: the options, then the file; a recording that cannot start is
    // told in a message. While a recording runs, the same item stops it.
    void StartOrStop();
    // Ends the recording with every row written and the file complete; tells nothing.
    void Stop();
    bool Recording() const { return recorder_.Recording(); }
    const Recorder& recorder() const { return recorder_; }
    // The measurement window's trend plot, which then follows the recording.
    void ShowTrendIn(TrendPlot* plot);

    // What the capture cycle and the settings report, passed on while a recording runs.
    void CaptureCompleted(bool current);
    void RollSamplesRead(int channel, int count);
    void SettingsApplied();

signals:
    // The indicator's text for the main window (full) and the panel (short), "" when no recording
    // runs, and the details for their tooltips.
    void IndicatorChanged(const QString& full, const QString& brief, const QString& details);

private:
    // Takes the recorder's news: the indicator, the trend, and the end of a recording that stopped
    // by itself.
    void Tick();
    void ShowStatus();
    void ShowTrend();

    Recorder recorder_;
    Clock clock_;
    QTimer* tick_;
    QPointer<TrendPlot> trend_;
    RecordChoices choices_;
    std::string path_;
    RecordWhat what_ = RecordWhat::Samples;
    bool asking_ = false;
};

}  // namespace vireo
