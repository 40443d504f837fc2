// The Record menu's dialog: what to record (samples, the measurements of each capture, or the
// measurements every N seconds) and when to stop besides the user's own Stop (after a duration, at
// a file size). The file is asked for afterwards, in the program's save dialog.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QRadioButton>
#include <QSpinBox>

#include "record/Recorder.h"

namespace vireo {

inline constexpr const char* RECORD_DIALOG_TITLE = "Record";

// What the dialog offers, kept from one opening to the next.
struct RecordChoices {
    RecordWhat what = RecordWhat::Samples;
    double everySeconds = 1.0;
    bool stopAfterTime = false;
    int stopAfterMinutes = 60;
    bool stopAtSize = false;
    int stopAtMegabytes = 100;

    // The recorder's options for these choices (the path and the overwrite rule left as they are).
    RecordOptions Options() const;
};

class RecordDialog : public QDialog {
    Q_OBJECT
public:
    RecordDialog(const RecordChoices& choices, QWidget* parent);
    RecordChoices Choices() const;

private:
    QRadioButton* samples_;
    QRadioButton* measurements_;
    QRadioButton* every_;
    QDoubleSpinBox* everySeconds_;
    QCheckBox* stopAfterTime_;
    QSpinBox* minutes_;
    QCheckBox* stopAtSize_;
    QSpinBox* megabytes_;
};

}  // namespace vireo
