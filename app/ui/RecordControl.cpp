#include "RecordControl.h"

#include <filesystem>

#include "acquisition/InstrumentState.h"
#include "common/Messages.h"
#include "measure/TrendPlot.h"
#include "ui/QtMessages.h"
#include "ui/RecordTexts.h"

namespace vireo {

namespace {

// The recorder is ticked this often: it paces "every N seconds" and its limits with it, and the
// indicator shows whole seconds.
constexpr int TICK_MS = 250;
constexpr const char* RECORD_FILE_TITLE = "Record to file";
constexpr const char* RECORD_FILE_FILTER = "CSV file(*.csv);;all(*.*)";
constexpr const char* RECORD_EXTENSION = ".csv";

}  // namespace

RecordControl::RecordControl(Clock clock, QObject* parent)
    : QObject(parent), clock_(std::move(clock)), tick_(new QTimer(this)) {
    tick_->setObjectName("RecordTimer");
    tick_->setInterval(TICK_MS);
    connect(tick_, &QTimer::timeout, this, &RecordControl::Tick);
}

RecordControl::~RecordControl() {
    recorder_.Stop();
}

bool RecordControl::Start(const RecordOptions& options, std::string& error) {
    if (recorder_.Recording()) {
        error = "a recording runs already";
        return false;
    }
    if (!recorder_.Start(options, state, clock_(), error)) return false;
    path_ = options.path;
    what_ = options.what;
    tick_->start();
    ShowStatus();
    ShowTrend();
    return true;
}

void RecordControl::StartOrStop() {
    if (recorder_.Recording()) {
        Stop();
        return;
    }
    // The dialogs are modal: a second press of the key meanwhile is not a second recording.
    if (asking_) return;
    asking_ = true;
    RecordDialog dialog(choices_, DialogOwnerWindow());
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (accepted) choices_ = dialog.Choices();
    std::string chosen;
    if (accepted)
        chosen =
            AskFileName(FileDialogRequest{FileDialogKind::Save, RECORD_FILE_TITLE, RECORD_FILE_FILTER, ""});
    asking_ = false;
    if (chosen.empty() || recorder_.Recording()) return;

    RecordOptions options = choices_.Options();
    // The save dialog asked before it let an existing file be chosen: that is the user's consent.
    // A name given without an extension gets ".csv", and a file of that name was never asked about.
    std::error_code ignored;
    options.existing =
        std::filesystem::exists(chosen, ignored) ? ExistingFile::Replace : ExistingFile::Refuse;
    if (std::filesystem::path(chosen).extension().empty()) {
        chosen += RECORD_EXTENSION;
        options.existing = ExistingFile::Refuse;
    }
    options.path = chosen;
    std::string error;
    if (!Start(options, error))
        ShowMessage("Cannot record to \"" + chosen + "\": " + error + ".", RECORD_TITLE);
}

void RecordControl::Stop() {
    // Also a recording that ended by itself and is still being completed: this waits for it.
    const bool shown = tick_->isActive();
    recorder_.Stop();
    tick_->stop();
    if (!shown) return;
    ShowStatus();
    ShowTrend();
}

void RecordControl::ShowTrendIn(TrendPlot* plot) {
    trend_ = plot;
    if (!plot) return;
    connect(plot, &TrendPlot::TrendChosen, this, [this](size_t choice) {
        recorder_.ChooseTrend(choice);
        ShowTrend();
    });
    ShowTrend();
}

void RecordControl::CaptureCompleted(bool current) {
    if (recorder_.Recording()) recorder_.CaptureCompleted(state, clock_(), current);
}

void RecordControl::RollSamplesRead(int channel, int count) {
    if (recorder_.Recording()) recorder_.RollSamplesRead(state, channel, count, clock_());
}

void RecordControl::SettingsApplied() {
    if (recorder_.Recording()) recorder_.SettingsApplied(state, clock_());
}

void RecordControl::Tick() {
    recorder_.Tick(state, clock_());
    const RecorderStatus status = recorder_.Status();
    // Ended by itself (a limit, a full disk, a file gone), it is told once the writer has completed
    // the file, so that the message can say what was saved.
    if (recorder_.Recording() || status.phase == RecorderStatus::Phase::Recording) {
        ShowStatus();
        ShowTrend();
        return;
    }
    // The timer stops before the message, which waits for the user while the program runs on.
    tick_->stop();
    ShowStatus();
    ShowTrend();
    const std::string said = status.message.empty() ? "The recording has ended." : status.message;
    ShowMessage(said, RECORD_TITLE);
}

void RecordControl::ShowStatus() {
    if (!recorder_.Recording()) {
        emit IndicatorChanged(QString(), QString(), QString());
        return;
    }
    const RecorderStatus status = recorder_.Status();
    emit IndicatorChanged(QString::fromStdString(IndicatorText(status, true)),
                          QString::fromStdString(IndicatorText(status, false)),
                          QString::fromStdString(IndicatorDetails(status, path_, what_)));
}

void RecordControl::ShowTrend() {
    if (!trend_) return;
    const std::vector<StreamColumn> choices = recorder_.TrendChoices();
    const std::vector<TrendPoint> points = recorder_.Trend();
    // Shown from a recording's start until the next one; a program that has not recorded shows none.
    const bool shown = recorder_.Recording() || !points.empty();
    if (shown) {
        trend_->SetChoices(choices, recorder_.TrendChoice());
        trend_->SetPoints(points);
    }
    if (trend_->isVisible() != shown) trend_->setVisible(shown);
}

}  // namespace vireo
