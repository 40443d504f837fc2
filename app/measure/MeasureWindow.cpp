#include "MeasureWindow.h"

#include <QGridLayout>
#include <cmath>

#include "acquisition/InstrumentState.h"

namespace vireo {

namespace {

constexpr const char* CHANNEL_CAPTIONS[2] = {"CH.A", "CH.B"};
constexpr int MILLISECONDS_PER_SECOND = 1000;
// The widest readout the value cells are sized for.
constexpr const char* WIDEST_READOUT = "-00000.00 mV";
constexpr int CELL_PADDING = 6;  // pixels

void ShowText(QLabel* label, const QString& text) {
    // Unchanged readouts are not repainted.
    if (label->text() != text) label->setText(text);
}

}  // namespace

MeasureWindow::MeasureWindow(Clock clock, QWidget* parent)
    : QWidget(parent, Qt::Tool), clock_(std::move(clock)), pending_(new QTimer(this)) {
    setObjectName("measureform");
    setWindowTitle(MEASURE_CAPTION);
    pending_->setSingleShot(true);
    connect(pending_, &QTimer::timeout, this, &MeasureWindow::UpdateNow);

    QGridLayout* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(12);
    for (size_t row = 0; row < QUANTITY_COUNT; ++row) {
        QLabel* caption = new QLabel(QUANTITY_CAPTIONS[row], this);
        grid->addWidget(caption, static_cast<int>(row) + 1, 0);
    }
    for (size_t channel = 0; channel < 2; ++channel) {
        QLabel* header = new QLabel(CHANNEL_CAPTIONS[channel], this);
        header->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(header, 0, static_cast<int>(channel) + 1);
        headers_[channel] = header;
        for (size_t row = 0; row < QUANTITY_COUNT; ++row) {
            QLabel* value = new QLabel(NO_VALUE_TEXT, this);
            value->setTextFormat(Qt::PlainText);
            value->setObjectName(QString("%1 %2").arg(CHANNEL_CAPTIONS[channel], QUANTITY_CAPTIONS[row]));
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // A fixed size: a new readout repaints its cell and never lays the window out again.
            value->setFixedSize(value->fontMetrics().horizontalAdvance(WIDEST_READOUT) + CELL_PADDING,
                                value->sizeHint().height());
            grid->addWidget(value, static_cast<int>(row) + 1, static_cast<int>(channel) + 1);
            values_[channel][row] = value;
        }
    }
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

void MeasureWindow::ScreensRefreshed() {
    if (!isVisible()) return;
    const double now = clock_();
    if (pacer_.Due(now)) {
        UpdateNow();
    } else if (!pending_->isActive()) {
        pending_->start(static_cast<int>(std::ceil(pacer_.Wait(now) * MILLISECONDS_PER_SECOND)));
    }
}

void MeasureWindow::UpdateNow() {
    pending_->stop();
    pacer_.Updated(clock_());
    const Measurements measured = Measure(SweepOf(state));
    const ChannelMeasurements* channels[2] = {&measured.a, &measured.b};
    for (size_t channel = 0; channel < 2; ++channel) {
        const bool shown = channels[channel]->shown;
        headers_[channel]->setVisible(shown);
        const std::array<std::string, QUANTITY_COUNT> texts = MeasurementTexts(*channels[channel]);
        for (size_t row = 0; row < QUANTITY_COUNT; ++row) {
            values_[channel][row]->setVisible(shown);
            ShowText(values_[channel][row], QString::fromStdString(texts[row]));
        }
    }
}

QString MeasureWindow::Readout(int channel, Quantity quantity) const {
    return values_.at(static_cast<size_t>(channel)).at(static_cast<size_t>(quantity))->text();
}

bool MeasureWindow::ChannelShown(int channel) const {
    return !headers_.at(static_cast<size_t>(channel))->isHidden();
}

void MeasureWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    UpdateNow();
}

}  // namespace vireo
