#include "MeasureWindow.h"

#include <QAccessible>
#include <QHeaderView>
#include <QStyle>
#include <QVBoxLayout>
#include <cmath>

#include "acquisition/InstrumentState.h"

namespace vireo {

namespace {

constexpr const char* CHANNEL_CAPTIONS[2] = {"CH.A", "CH.B"};
constexpr int MILLISECONDS_PER_SECOND = 1000;
// The widest readout the value cells are sized for.
constexpr const char* WIDEST_READOUT = "-00000.00 mV";
constexpr int CELL_PADDING = 6;     // pixels
constexpr int COLUMN_SPACING = 12;  // pixels between the captions and the columns, and between columns
constexpr int ROW_SPACING = 6;      // pixels between rows
constexpr Qt::Alignment VALUE_ALIGNMENT = Qt::AlignRight | Qt::AlignVCenter;

// A cell that is read, never chosen or edited.
QTableWidgetItem* Cell(const QString& text) {
    auto* cell = new QTableWidgetItem(text);
    cell->setFlags(Qt::ItemIsEnabled);
    cell->setTextAlignment(VALUE_ALIGNMENT);
    return cell;
}

}  // namespace

MeasureWindow::MeasureWindow(Clock clock, QWidget* parent)
    : QWidget(parent, Qt::Tool), clock_(std::move(clock)), pending_(new QTimer(this)) {
    setObjectName("measureform");
    setWindowTitle(MEASURE_CAPTION);
    pending_->setSingleShot(true);
    connect(pending_, &QTimer::timeout, this, &MeasureWindow::UpdateNow);

    // The captions and readouts keep the look of plain text on the window: no grid, no frame, no
    // background of their own, headers without buttons; a table underneath, for the screen reader.
    table_ = new QTableWidget(static_cast<int>(QUANTITY_COUNT), 0, this);
    table_->setObjectName("MeasureTable");
    table_->setAccessibleName("Measurements");
    table_->setShowGrid(false);
    table_->setFrameShape(QFrame::NoFrame);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setWordWrap(false);
    table_->setCornerButtonEnabled(false);
    QPalette palette = table_->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    table_->setPalette(palette);
    // A channel's caption ends where its readouts end, inside the cells' own margin.
    const int cellMargin = table_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table_) + 1;
    table_->setStyleSheet(QString("QHeaderView::section { background: transparent; border: none; "
                                  "padding: 0px %1px 0px 0px; } "
                                  "QTableCornerButton::section { background: transparent; border: none; }")
                              .arg(cellMargin));

    const QFontMetrics metrics = fontMetrics();
    QHeaderView* columns = table_->horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Fixed);
    columns->setSectionsClickable(false);
    columns->setHighlightSections(false);
    columns->setDefaultAlignment(VALUE_ALIGNMENT);
    // A fixed size: a new readout repaints its cell and never lays the window out again. The room
    // between the columns is on the left of each, as the readouts stand on the right.
    columns->setDefaultSectionSize(metrics.horizontalAdvance(WIDEST_READOUT) + CELL_PADDING + COLUMN_SPACING);
    QHeaderView* rows = table_->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setSectionsClickable(false);
    rows->setHighlightSections(false);
    rows->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    rows->setMinimumSectionSize(metrics.height());
    rows->setDefaultSectionSize(metrics.height() + ROW_SPACING);
    for (auto& readouts : readouts_) readouts.fill(NO_VALUE_TEXT);
    ShowColumns();

    QVBoxLayout* layout = new QVBoxLayout(this);
    layout->addWidget(table_);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void MeasureWindow::ShowColumns() {
    int columns = 0;
    for (bool shown : shown_) columns += shown ? 1 : 0;
    table_->clear();
    table_->setColumnCount(columns);
    QStringList captions;
    for (const char* caption : QUANTITY_CAPTIONS) captions << caption;
    table_->setVerticalHeaderLabels(captions);
    int column = 0;
    for (size_t channel = 0; channel < 2; ++channel) {
        if (!shown_[channel]) continue;
        table_->setHorizontalHeaderItem(column, new QTableWidgetItem(CHANNEL_CAPTIONS[channel]));
        for (size_t row = 0; row < QUANTITY_COUNT; ++row)
            table_->setItem(static_cast<int>(row), column, Cell(readouts_[channel][row]));
        ++column;
    }
    const QHeaderView* header = table_->horizontalHeader();
    const QHeaderView* rows = table_->verticalHeader();
    table_->setFixedSize(
        rows->sizeHint().width() + columns * header->defaultSectionSize(),
        header->sizeHint().height() + static_cast<int>(QUANTITY_COUNT) * rows->defaultSectionSize());
    // The window fits the columns at once, not at the next pass of the event loop.
    if (layout()) layout()->activate();
    // The table's accessible side forgets every cell it knew, which would otherwise keep reading
    // cells under their old places; Qt tells it so only while an assistive technology listens.
    if (QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(table_)) {
        QAccessibleTableModelChangeEvent reset(table_, QAccessibleTableModelChangeEvent::ModelReset);
        if (QAccessibleTableInterface* cells = accessible->tableInterface()) cells->modelChange(&reset);
    }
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
    const std::array<bool, 2> shown = {channels[0]->shown, channels[1]->shown};
    for (size_t channel = 0; channel < 2; ++channel) {
        const std::array<std::string, QUANTITY_COUNT> texts = MeasurementTexts(*channels[channel]);
        for (size_t row = 0; row < QUANTITY_COUNT; ++row)
            readouts_[channel][row] = QString::fromStdString(texts[row]);
    }
    if (shown != shown_) {
        shown_ = shown;
        ShowColumns();
        return;
    }
    int column = 0;
    for (size_t channel = 0; channel < 2; ++channel) {
        if (!shown_[channel]) continue;
        for (size_t row = 0; row < QUANTITY_COUNT; ++row) {
            QTableWidgetItem* cell = table_->item(static_cast<int>(row), column);
            // Unchanged readouts are not repainted.
            if (cell->text() != readouts_[channel][row]) cell->setText(readouts_[channel][row]);
        }
        ++column;
    }
}

QString MeasureWindow::Readout(int channel, Quantity quantity) const {
    return readouts_.at(static_cast<size_t>(channel)).at(static_cast<size_t>(quantity));
}

bool MeasureWindow::ChannelShown(int channel) const {
    return shown_.at(static_cast<size_t>(channel));
}

void MeasureWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    UpdateNow();
}

}  // namespace vireo
