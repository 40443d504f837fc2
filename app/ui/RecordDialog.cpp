#include "RecordDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vireo {

namespace {

constexpr double SECONDS_PER_MINUTE = 60.0;
constexpr int64_t BYTES_PER_MEGABYTE = 1000 * 1000;
constexpr double LEAST_INTERVAL = 0.1;  // seconds; the capture cycle runs every 10 ms
constexpr double MOST_INTERVAL = 86400.0;
constexpr int MOST_MINUTES = 7 * 24 * 60;
constexpr int MOST_MEGABYTES = 1000 * 1000;

}  // namespace

RecordOptions RecordChoices::Options() const {
    RecordOptions options;
    options.what = what;
    options.everySeconds = everySeconds;
    options.stopAfterSeconds = stopAfterTime ? stopAfterMinutes * SECONDS_PER_MINUTE : 0.0;
    options.stopAfterBytes = stopAtSize ? stopAtMegabytes * BYTES_PER_MEGABYTE : 0;
    return options;
}

RecordDialog::RecordDialog(const RecordChoices& choices, QWidget* parent) : QDialog(parent) {
    setObjectName("RecordDialog");
    setWindowTitle(RECORD_DIALOG_TITLE);

    auto* what = new QGroupBox("Record", this);
    samples_ = new QRadioButton("&Samples: every roll sample, or every captured block", what);
    samples_->setObjectName("RecordSamples");
    measurements_ = new QRadioButton("&Measurements of each capture", what);
    measurements_->setObjectName("RecordMeasurements");
    every_ = new QRadioButton("Measurements e&very", what);
    every_->setObjectName("RecordMeasurementsEvery");
    everySeconds_ = new QDoubleSpinBox(what);
    everySeconds_->setObjectName("RecordEverySeconds");
    everySeconds_->setAccessibleName("Measurements every, seconds");
    everySeconds_->setRange(LEAST_INTERVAL, MOST_INTERVAL);
    everySeconds_->setDecimals(1);
    everySeconds_->setSuffix(" s");
    everySeconds_->setValue(choices.everySeconds);
    auto* whatLayout = new QGridLayout(what);
    whatLayout->addWidget(samples_, 0, 0, 1, 3);
    whatLayout->addWidget(measurements_, 1, 0, 1, 3);
    whatLayout->addWidget(every_, 2, 0);
    whatLayout->addWidget(everySeconds_, 2, 1);
    whatLayout->setColumnStretch(2, 1);
    (choices.what == RecordWhat::Samples        ? samples_
     : choices.what == RecordWhat::Measurements ? measurements_
                                                : every_)
        ->setChecked(true);

    auto* stop = new QGroupBox("Stop by itself", this);
    stopAfterTime_ = new QCheckBox("After a &duration of", stop);
    stopAfterTime_->setObjectName("RecordStopAfterTime");
    stopAfterTime_->setChecked(choices.stopAfterTime);
    minutes_ = new QSpinBox(stop);
    minutes_->setObjectName("RecordStopMinutes");
    minutes_->setAccessibleName("Duration, minutes");
    minutes_->setRange(1, MOST_MINUTES);
    minutes_->setSuffix(" min");
    minutes_->setValue(choices.stopAfterMinutes);
    stopAtSize_ = new QCheckBox("At a file si&ze of", stop);
    stopAtSize_->setObjectName("RecordStopAtSize");
    stopAtSize_->setChecked(choices.stopAtSize);
    megabytes_ = new QSpinBox(stop);
    megabytes_->setObjectName("RecordStopMegabytes");
    megabytes_->setAccessibleName("File size, megabytes");
    megabytes_->setRange(1, MOST_MEGABYTES);
    megabytes_->setSuffix(" MB");
    megabytes_->setValue(choices.stopAtMegabytes);
    auto* stopLayout = new QGridLayout(stop);
    stopLayout->addWidget(stopAfterTime_, 0, 0);
    stopLayout->addWidget(minutes_, 0, 1);
    stopLayout->addWidget(stopAtSize_, 1, 0);
    stopLayout->addWidget(megabytes_, 1, 1);
    stopLayout->setColumnStretch(2, 1);
    auto* note = new QLabel("The disk filling up also ends a recording; what was written is kept.", stop);
    note->setWordWrap(true);
    stopLayout->addWidget(note, 2, 0, 1, 3);

    // The entries follow their choices.
    auto follow = [this] {
        everySeconds_->setEnabled(every_->isChecked());
        minutes_->setEnabled(stopAfterTime_->isChecked());
        megabytes_->setEnabled(stopAtSize_->isChecked());
    };
    for (QAbstractButton* button :
         {static_cast<QAbstractButton*>(samples_), static_cast<QAbstractButton*>(measurements_),
          static_cast<QAbstractButton*>(every_), static_cast<QAbstractButton*>(stopAfterTime_),
          static_cast<QAbstractButton*>(stopAtSize_)})
        connect(button, &QAbstractButton::toggled, this, follow);
    follow();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText("&Choose file...");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(what);
    layout->addWidget(stop);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

RecordChoices RecordDialog::Choices() const {
    RecordChoices choices;
    choices.what = samples_->isChecked()        ? RecordWhat::Samples
                   : measurements_->isChecked() ? RecordWhat::Measurements
                                                : RecordWhat::MeasurementsEvery;
    choices.everySeconds = everySeconds_->value();
    choices.stopAfterTime = stopAfterTime_->isChecked();
    choices.stopAfterMinutes = minutes_->value();
    choices.stopAtSize = stopAtSize_->isChecked();
    choices.stopAtMegabytes = megabytes_->value();
    return choices;
}

}  // namespace vireo
